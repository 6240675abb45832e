#include "netservices/image_list_copy.h"

#include "engine/image_store.h"
#include "platform/window_messages.h"

#include <unordered_map>

namespace {

constexpr std::uint16_t kUploadMarks = IEF_UPLOAD | IEF_UPLOADED;
// A page lists no picture still to be saved or to be deleted.
constexpr std::uint16_t kNotListed = IEF_DELETE | IEF_SAVEPENDING;

using CopiesById = std::unordered_map<std::uint64_t, const CImageEntry*>;

// The end of an upload run on the camera's records, on the GUI thread.
class RunSettlement : public CImageListRequest {
public:
    RunSettlement(const CImageListCopy* published, const CImageListCopy* offered)
        : m_marking(published != nullptr), m_offering(offered != nullptr) {
        if (published) {
            m_published = published->CopiesById();
        }
        if (offered) {
            m_offered = offered->CopiesById();
        }
    }

    void CopyImageList(const CImageStore& store) override {
        for (const auto& record : store.GetImages()) {
            if (m_marking) {
                const CImageEntry* copy = Find(m_published, *record);
                const std::uint16_t marks = copy ? copy->m_flags.load() & kUploadMarks : 0;
                // The new marks are set before the old ones go: the image worker, reading the
                // flags meanwhile, never sees a marked picture unmarked, nor one that waits for
                // a page neither marked nor waiting.
                record->m_flags.fetch_or(marks);
                record->m_flags.fetch_and(static_cast<std::uint16_t>(~(kUploadMarks & ~marks)));
            }
            const CImageEntry* listable = m_offering ? Find(m_offered, *record) : record.get();
            if (listable && !(listable->m_flags.load() & kNotListed)) {
                record->m_awaitingPage.store(false);
            }
        }
    }

private:
    static const CImageEntry* Find(const CopiesById& copies, const CImageEntry& record) {
        auto copy = copies.find(record.m_id);
        return copy == copies.end() ? nullptr : copy->second;
    }

    bool m_marking;
    bool m_offering;
    CopiesById m_published;
    CopiesById m_offered;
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
        m_originals.push_back(record->m_id);
    }
}

BOOL CImageListCopy::SettleRun(HWND listView, const CImageListCopy* published,
                               const CImageListCopy* offered) {
    RunSettlement settlement(published, offered);
    CImageListRequest* request = &settlement;
    return listView && qm::SendMessage(listView, UM_GETIMAGELIST, reinterpret_cast<WPARAM>(request))
               ? TRUE
               : FALSE;
}

std::unordered_map<std::uint64_t, const CImageEntry*> CImageListCopy::CopiesById() const {
    std::unordered_map<std::uint64_t, const CImageEntry*> copies;
    for (size_t i = 0; i < m_records.size(); ++i) {
        copies.emplace(m_originals[i], m_records[i].get());
    }
    return copies;
}

std::vector<std::uint64_t> CImageListCopy::GetMarkedOriginals() const {
    std::vector<std::uint64_t> marked;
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
