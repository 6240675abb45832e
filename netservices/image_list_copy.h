#pragma once

#include "engine/image_entry.h"
#include "engine/image_folder.h"
#include "engine/image_list.h"
#include "platform/dispatch.h"

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

// A camera's records as they were when the list view answered: copies owned by this list, with
// folder nodes of their own, so a page build or an upload may read and mark them while the GUI
// thread adds, deletes or rescans the camera's pictures. A picture removed meanwhile stays here
// until the list goes. The copies start without upload marks or names: those belong to one run,
// whose marks go back to the camera's records once it has published its page.
class CImageListCopy : public CImageListRequest {
public:
    CImageListCopy() = default;
    CImageListCopy(const CImageListCopy&) = delete;
    CImageListCopy& operator=(const CImageListCopy&) = delete;

    // Asks the list view on the GUI thread; FALSE when no view answered.
    BOOL Fetch(HWND listView);
    void CopyImageList(const CImageStore& store) override;
    // On the GUI thread through the list view, once an upload run is over: every record of the
    // camera takes the upload marks of its copy in published, a record without one (added
    // since) none, so retention keeps what the published page shows until a later page drops
    // it; a record deleted meanwhile is skipped. Without published the marks stay. Then the new
    // pictures that offered could have listed (saved and not to be deleted when it was taken),
    // or without it those the camera could list now, wait for a page no more. FALSE when no view
    // answered.
    static BOOL SettleRun(HWND listView, const CImageListCopy* published,
                          const CImageListCopy* offered);

    // The ids of the camera's records whose copies carry an upload mark: the pictures the page
    // names.
    std::vector<std::uint64_t> GetMarkedOriginals() const;

    // Each copy by the id of its camera's record.
    std::unordered_map<std::uint64_t, const CImageEntry*> CopiesById() const;

    // In the camera's record order, oldest first.
    const std::vector<std::unique_ptr<CImageEntry>>& GetRecords() const { return m_records; }

private:
    CImageFolder* CopyFolder(const CImageFolder* folder);

    CImageFolder m_top;
    std::map<std::string, std::unique_ptr<CImageFolder>> m_folders; // by relative path
    std::vector<std::unique_ptr<CImageEntry>> m_records;
    // The id of the camera's record each copy was made from, by position.
    std::vector<std::uint64_t> m_originals;
};
