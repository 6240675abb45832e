#pragma once

#include <cstddef>
#include <string>

// A doubly linked list of object pointers that keeps up to a fixed number of freed nodes for
// reuse, so a list that grows and shrinks often does not allocate each time. The list does not
// own the objects.
class CNodeCacheList {
public:
    struct Node {
        Node* previous = nullptr;
        Node* next = nullptr;
        void* object = nullptr;
    };
    using Position = Node*;

    CNodeCacheList(std::string name, std::size_t cacheSize);
    ~CNodeCacheList();
    CNodeCacheList(const CNodeCacheList&) = delete;
    CNodeCacheList& operator=(const CNodeCacheList&) = delete;

    // Null when no node could be had.
    Node* AddTail(void* object);
    // Null for an empty list.
    void* RemoveHead();
    void* Remove(Node* node);
    // The object at the position, which then moves to the next node (null after the last).
    void* GetNext(Position& position) const;
    void* GetAt(Position position) const { return position ? position->object : nullptr; }
    Position GetHeadPosition() const { return m_head; }
    // Frees every node, none into the cache.
    void RemoveAll();
    std::size_t GetCount() const { return m_count; }
    std::size_t GetCachedCount() const { return m_cachedCount; }
    const std::string& GetName() const { return m_name; }

private:
    std::string m_name;
    Node* m_head = nullptr;
    Node* m_tail = nullptr;
    std::size_t m_count = 0;
    std::size_t m_cacheSize;
    std::size_t m_cachedCount = 0;
    Node* m_cache = nullptr;
};
