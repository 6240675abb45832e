#include "netservices/image_list_copy.h"

#include "engine/image_store.h"
#include "platform/window_messages.h"

BOOL CImageListCopy::Fetch(HWND listView) {
    return listView &&
                   qm::SendMessage(listView, UM_GETIMAGELIST,
                                   reinterpret_cast<WPARAM>(static_cast<CImageListRequest*>(this)))
               ? TRUE
               : FALSE;
}

void CImageListCopy::CopyImageList(const CImageStore& store) {
    m_records.clear();
    for (const auto& record : store.GetImages()) {
        auto copy = std::make_unique<CImageEntry>();
        copy->m_pFolder = CopyFolder(record->m_pFolder);
        copy->m_counter = record->m_counter;
        copy->m_time = record->m_time;
        copy->m_flags = record->m_flags.load() & ~(IEF_UPLOAD | IEF_UPLOADED);
        copy->m_format = record->m_format;
        copy->m_eventType = record->m_eventType;
        copy->m_subIndex = record->m_subIndex;
        copy->m_selected = record->m_selected;
        m_records.push_back(std::move(copy));
    }
}

CImageFolder* CImageListCopy::CopyFolder(const CImageFolder* folder) {
    if (!folder) {
        return nullptr;
    }
    m_top.m_pDoc = folder->m_pDoc;
    std::string path = folder->GetPath();
    if (path.empty()) {
        return &m_top;
    }
    auto& node = m_folders[path];
    if (!node) {
        // One node stands for the whole relative path: its name is the path without the last
        // separator, which the node's own path adds back.
        node = std::make_unique<CImageFolder>();
        node->m_pParent = &m_top;
        node->m_name = path.substr(0, path.size() - 1);
        node->m_pDoc = folder->m_pDoc;
        node->m_read = true;
    }
    return node.get();
}
