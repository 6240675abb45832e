#include "shell/gui/child_frame.h"

#include "engine/capture_control.h"
#include "engine/gui/capture_wnd.h"
#include "shell/gui/main_frame.h"
#include "shell/gui/main_menus.h"
#include "shell/gui/quillmere_document.h"
#include "shell/gui/settings_windows.h"
#include "shell/gui/shell_ids.h"

#include <wx/menu.h>
#include <wx/sizer.h>

namespace {

constexpr UINT WM_COMMAND = 0x0111;

} // namespace

// clang-format off
wxBEGIN_EVENT_TABLE(CChildFrame, wxDocMDIChildFrame)
    EVT_USER_MESSAGE(WM_COMMAND, CChildFrame::OnCommandMessage)
    EVT_MENU(ID_START_SUPERVISION, CChildFrame::OnStartSupervision)
    EVT_MENU(ID_STOP_SUPERVISION, CChildFrame::OnStopSupervision)
    EVT_MENU(ID_CAMERA_SETTINGS, CChildFrame::OnCameraSettings)
wxEND_EVENT_TABLE()
    // clang-format on

    CChildFrame::CChildFrame(CQuillmereDocument& document, wxView* view)
    : wxDocMDIChildFrame(&document, view, CMainFrame::Get(), wxID_ANY,
                         document.GetUserReadableName()),
      m_document(document) {
    CQuillmereDoc& camera = document.GetCamera();
    m_captureWnd = new CCaptureWnd(this);
    // The camera opens after its window, and opening it opens its source through the window.
    camera.m_captureSettings.m_pDoc = &camera;
    m_captureWnd->SetConfig(&camera.m_captureSettings);
    camera.SetCameraWindow(m_messages.GetSafeHwnd());
    auto* sizer = new wxBoxSizer(wxVERTICAL);
    sizer->Add(m_captureWnd, 1, wxEXPAND);
    SetSizer(sizer);
    if (wxDocManager* manager = document.GetDocumentManager()) {
        SetMenuBar(MakeCameraMenuBar(*manager, m_fileMenu));
    }
}

CChildFrame::~CChildFrame() {
    m_messages.Release();
    if (m_fileMenu) {
        if (wxDocManager* manager = wxDocManager::GetDocumentManager()) {
            manager->FileHistoryRemoveMenu(m_fileMenu);
        }
    }
    ReleaseCamera();
}

bool CChildFrame::TryBefore(wxEvent& event) {
    TakeCommandAlias(event);
    return wxDocMDIChildFrame::TryBefore(event);
}

void CChildFrame::ReleaseCamera() {
    if (!m_captureWnd) {
        return;
    }
    CQuillmereDoc& camera = m_document.GetCamera();
    if (camera.m_actionHandler.IsRunning()) {
        camera.m_actionHandler.Stop();
    }
    camera.SetCameraWindow(nullptr);
    m_captureWnd->Destroy();
    m_captureWnd = nullptr;
}

void CChildFrame::OnStartSupervision(wxCommandEvent&) {
    m_document.GetCamera().m_actionHandler.Start();
}

void CChildFrame::OnStopSupervision(wxCommandEvent&) {
    m_document.GetCamera().m_actionHandler.Stop();
}

void CChildFrame::OnCameraSettings(wxCommandEvent&) {
    if (const auto& open = GetSettingsWindows().cameraSettings) {
        open(m_document.GetCamera(), this);
    }
}

LRESULT CChildFrame::OnCommandMessage(WPARAM wParam, LPARAM) {
    wxCommandEvent command(wxEVT_MENU, static_cast<int>(wParam));
    command.SetEventObject(this);
    ProcessWindowEvent(command);
    return 0;
}
