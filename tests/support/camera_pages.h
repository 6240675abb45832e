#pragma once

#include "platform/registry_profile.h"
#include "shell/gui/child_frame.h"
#include "shell/gui/main_frame.h"
#include "shell/gui/quillmere_document.h"
#include "support/quiet_tray.h"
#include "support/scoped_engine_services.h"
#include "support/temp_dir.h"
#include "support/test_capture_wnd.h"

#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <wx/docview.h>

namespace qm::test {

// The program's main window for tests of its camera windows: the camera template, engine
// services of their defaults and a capture window of the test device. Each camera opens from a
// camera file of its own, as the program opens one, and becomes a page of the window.
class CameraPages {
public:
    CameraPages() {
        qm::SetProfileKey("SOFTWARE\\Merrowin\\Quillmere");
        m_services.emplace(qm::EngineServices{});
        CChildFrame::SetCaptureWndFactory(
            [](wxWindow* parent) { return new TestCaptureWnd(parent); });
        new wxDocTemplate(&m_manager, "Camera", "*.qlm", "", "qlm", "Camera", "Camera view",
                          CLASSINFO(CQuillmereDocument), CLASSINFO(CQuillmereView));
        m_main = new CMainFrame(&m_manager, std::make_unique<QuietTray>());
    }
    ~CameraPages() {
        m_manager.CloseDocuments(false);
        delete m_main;
        CChildFrame::SetCaptureWndFactory({});
        m_services.reset();
    }
    CameraPages(const CameraPages&) = delete;
    CameraPages& operator=(const CameraPages&) = delete;

    // The camera "name.qlm" whose pictures lie in imageFolder, with its folder read; null when
    // it did not open.
    CQuillmereView* Open(const std::string& name, const std::filesystem::path& imageFolder) {
        const std::string path = (m_dir.Path() / (name + ".qlm")).string();
        std::ofstream(path) << "[Save Image]\nDirectory = " << imageFolder.string() << "/\n";
        wxDocument* document = m_manager.CreateDocument(wxString::FromUTF8(path), wxDOC_SILENT);
        if (!document) {
            return nullptr;
        }
        while (static_cast<CQuillmereDocument*>(document)->GetCamera().OnIdle()) {
        }
        return static_cast<CQuillmereView*>(document->GetFirstView());
    }
    CMainFrame* Main() const { return m_main; }
    const TempDir& Dir() const { return m_dir; }

private:
    TempDir m_dir;
    std::optional<ScopedEngineServices> m_services;
    wxDocManager m_manager;
    CMainFrame* m_main = nullptr;
};

} // namespace qm::test
