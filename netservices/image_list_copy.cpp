#include "netservices/image_list_copy.h"

#include "engine/image_store.h"
#include "platform/window_messages.h"

#include <unordered_map>

namespace {

constexpr std::uint16_t kUploadMarks = IEF_UPLOAD | IEF_UPLOADED;

// The same picture: an address freed meanwhile may hold a new record, which has another name.
bool SamePicture(const CImageEntry& copy, const CImageEntry& record) {
    return copy.m_time == record.m_time && copy.m_eventType == record.m_eventType &&
           copy.m_subIndex == record.m_subIndex && copy.m_counter == record.m_counter;
}

// Sets the camera's records' upload marks from the copies, on the GUI thread.
class UploadMarksReturn : public CImageListRequest {
public:
    explicit UploadMarksReturn(std::unordered_map<const CImageEntry*, const CImageEntry*> copies)
        : m_copies(std::move(copies)) {}

    void CopyImageList(const CImageStore& store) override {
        for (const auto& record : store.GetImages()) {
            std::uint16_t marks = 0;
            auto copy = m_copies.find(record.get());
            if (copy != m_copies.end() && SamePicture(*copy->second, *record)) {
                marks = copy->second->m_flags.load() & kUploadMarks;
            }
            // The new marks are set before the old ones go: the image worker, reading the flags
            // meanwhile, never sees a marked picture unmarked.
            record->m_flags.fetch_or(marks);
            record->m_flags.fetch_and(static_cast<std::uint16_t>(~(kUploadMarks & ~marks)));
        }
    }

private:
    std::unordered_map<const CImageEntry*, const CImageEntry*> m_copies;
};

} // namespace

BOOL CImageListCopy::Fetch(HWND listView) {
    return listView &&
                   qm::SendMessage(listView, UM_GETIMAGELIST,
                                   reinterpret_cast<WPARAM>(static_cast<CImageListRequest*>(this)))
               ? TRUE
               : FALSE;
}

void CImageListCopy::CopyImageList(const CImageStore& store) {
    m_records.clear();
    m_originals.clear();
    for (const auto& record : store.GetImages()) {
        auto copy = std::make_unique<CImageEntry>();
        copy->m_pFolder = CopyFolder(record->m_pFolder);
        copy->m_counter = record->m_counter;
        copy->m_time = record->m_time;
        copy->m_flags = record->m_flags.load() & ~(IEF_UPLOAD | IEF_UPLOADED);
        copy->m_format = record->m_format.load();
        copy->m_eventType = record->m_eventType;
        copy->m_subIndex = record->m_subIndex;
        copy->m_selected = record->m_selected;
        m_records.push_back(std::move(copy));
        m_originals.push_back(record.get());
    }
}

BOOL CImageListCopy::ReturnUploadMarks(HWND listView) const {
    std::unordered_map<const CImageEntry*, const CImageEntry*> copies;
    for (size_t i = 0; i < m_records.size(); ++i) {
        copies.emplace(m_originals[i], m_records[i].get());
    }
    UploadMarksReturn marks(std::move(copies));
    CImageListRequest* request = &marks;
    return listView && qm::SendMessage(listView, UM_GETIMAGELIST, reinterpret_cast<WPARAM>(request))
               ? TRUE
               : FALSE;
}

std::vector<const CImageEntry*> CImageListCopy::GetMarkedOriginals() const {
    std::vector<const CImageEntry*> marked;
    for (size_t i = 0; i < m_records.size(); ++i) {
        if (m_records[i]->m_flags.load() & kUploadMarks) {
            marked.push_back(m_originals[i]);
        }
    }
    return marked;
}

CImageFolder* CImageListCopy::CopyFolder(const CImageFolder* folder) {
    if (!folder) {
        return nullptr;
    }
    m_top.m_pCamera = folder->m_pCamera;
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
        node->m_pCamera = folder->m_pCamera;
        node->m_read = true;
    }
    return node.get();
}
