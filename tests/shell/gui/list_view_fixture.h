#pragma once

#include "engine/quillmere_doc.h"
#include "platform/gui/wx_dispatch.h"
#include "platform/registry.h"
#include "platform/user_services.h"
#include "shell/gui/child_frame.h"
#include "shell/gui/main_frame.h"
#include "shell/gui/qm_list_view.h"
#include "shell/gui/quillmere_document.h"
#include "support/quiet_tray.h"
#include "support/scoped_program_services.h"
#include "support/temp_dir.h"

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>
#include <wx/docview.h>
#include <wx/listctrl.h>

namespace qm::test {

// A camera window over a camera whose image folder holds the pictures a test names, shown in
// the main frame, with message boxes answered by the test.
class ListViewWindow {
public:
    ListViewWindow();
    ~ListViewWindow();

    // A picture file by ImageMagick in the image folder ("WxH", colour); the path.
    std::string AddPicture(const std::string& name, const std::string& size,
                           const std::string& colour);
    // An empty file in the image folder; the path.
    std::string AddEmptyFile(const std::string& name);
    // Opens the camera and lets the folder scan finish; cameraFile adds its lines to the camera's
    // file, whose image folder is set.
    void Open(const std::string& cameraFile = {});
    void Pump(int milliseconds = 50);
    // Runs the events and idle handlers until done() or a minute; false when the time ran out.
    bool PumpUntil(const std::function<bool()>& done);
    void SelectRows(const std::vector<long>& rows);
    void Command(UINT command);
    std::vector<std::string> RowNames() const;
    std::vector<long> SelectedRows() const;
    long FocusedRow() const;
    // A new record in the camera's store, told to its views as the store tells of a new picture.
    CImageEntry* AddRecord(const std::string& name);

    CQMListView& View() const { return *m_frame->GetListView(); }
    wxListCtrl& List() const { return *View().GetListCtrl(); }
    CQuillmereDoc& Camera() const { return m_document->GetCamera(); }
    CChildFrame& Frame() const { return *m_frame; }
    const std::filesystem::path& Images() const { return m_images; }

    std::vector<std::string> m_messages;
    std::vector<Notice> m_notices;
    std::function<int(const std::string&)> m_answer = [](const std::string&) { return IDNO; };

private:
    qm::gui::WxDispatch m_dispatch;
    TempDir m_dir;
    std::filesystem::path m_images;
    CRegistry m_key{HKEY_CURRENT_USER};
    std::optional<ScopedProgramServices> m_services;
    wxDocManager m_manager;
    CMainFrame* m_main = nullptr;
    CQuillmereDocument* m_document = nullptr;
    CChildFrame* m_frame = nullptr;
};

} // namespace qm::test
