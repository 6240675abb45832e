/*
 * Keeps a doubly linked list of object pointers next to a singly linked stack of spare nodes
 * threaded through next. AddTail takes a spare node before it allocates; Remove pushes the freed
 * node back while fewer than cacheSize are spare, and deletes it otherwise.
 */
#include "imaging/node_cache_list.h"

#include <new>

CNodeCacheList::CNodeCacheList(std::string name, std::size_t cacheSize)
    : m_name(std::move(name)), m_cacheSize(cacheSize) {}

CNodeCacheList::~CNodeCacheList() {
    RemoveAll();
    // RemoveAll frees only the list's own nodes, so the spare stack is walked and deleted
    // separately.
    while (m_cache) {
        Node* next = m_cache->next;
        delete m_cache;
        m_cache = next;
    }
}

CNodeCacheList::Node* CNodeCacheList::AddTail(void* object) {
    Node* node = m_cache;
    if (node) {
        m_cache = node->next;
        --m_cachedCount;
    } else {
        // The nothrow form lets an out-of-memory case return null instead of throwing.
        node = new (std::nothrow) Node;
        if (!node) {
            return nullptr;
        }
    }
    node->object = object;
    node->next = nullptr;
    node->previous = m_tail;
    if (m_tail) {
        m_tail->next = node;
    } else {
        m_head = node;
    }
    m_tail = node;
    ++m_count;
    return node;
}

void* CNodeCacheList::RemoveHead() {
    return m_head ? Remove(m_head) : nullptr;
}

void* CNodeCacheList::Remove(Node* node) {
    if (!node) {
        return nullptr;
    }
    (node->previous ? node->previous->next : m_head) = node->next;
    (node->next ? node->next->previous : m_tail) = node->previous;
    void* object = node->object;
    // With a cacheSize of 0, every removed node is deleted.
    if (m_cachedCount < m_cacheSize) {
        node->next = m_cache;
        node->previous = nullptr;
        node->object = nullptr;
        m_cache = node;
        ++m_cachedCount;
    } else {
        delete node;
    }
    --m_count;
    return object;
}

void* CNodeCacheList::GetNext(Position& position) const {
    if (!position) {
        return nullptr;
    }
    void* object = position->object;
    position = position->next;
    return object;
}

void CNodeCacheList::RemoveAll() {
    while (m_head) {
        Node* next = m_head->next;
        delete m_head;
        m_head = next;
    }
    m_tail = nullptr;
    m_count = 0;
}
