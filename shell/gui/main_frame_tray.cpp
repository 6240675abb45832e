/*
 * Connects the main frame to its tray icon: it loads the icon settings and the program password,
 * restores the frame, and offers a right-click menu that starts or stops open cameras. OnRestore
 * is the only path here back to a visible frame. While a password is set and the frame is locked,
 * OnRestore first runs a password loop. m_promptRunning guards that loop, so a second restore
 * request only raises the prompt already open. Tray menu items carry ID_START_STOP_DOCUMENT plus
 * the document's index in GetOpenDocuments, and OnStartStopDocument reads that list again to turn
 * the id back into a document.
 */
#include "engine/capture_control.h"
#include "engine/gui/capture_wnd.h"
#include "engine/quillmere_doc.h"
#include "platform/gui/string_text.h"
#include "platform/string_table.h"
#include "shell/gui/close_rule.h"
#include "shell/gui/main_frame.h"
#include "shell/gui/password_dlg.h"
#include "shell/gui/shell_ids.h"
#include "shell/gui/tray_icon_window.h"
#include "shell/program_password.h"

#include <wx/menu.h>
#include <wx/utils.h>

void CMainFrame::LoadTaskbarSettings() {
    m_trayIcon.LoadSettings();
    m_programPassword = LoadProgramPasswordHash();
}

BOOL CMainFrame::AddTrayIcon() {
    return m_trayIcon.Add();
}

BOOL CMainFrame::RemoveTrayIcon() {
    return m_trayIcon.Remove();
}

void CMainFrame::SetTrayIconState(int state) {
    m_trayIcon.SetState(state);
}

LRESULT CMainFrame::OnRestoreMessage(WPARAM, LPARAM) {
    OnRestore();
    return 0;
}

// An injected prompt function, when set, replaces the dialog; otherwise one CPasswordDlg is made
// on first need and reused afterwards. The result is the prompt's button id.
int CMainFrame::AskPassword(std::string& entered, bool afterWrongEntry) {
    if (m_passwordPrompt) {
        return m_passwordPrompt(entered, afterWrongEntry);
    }
    if (!m_passwordDlg) {
        m_passwordDlg = new CPasswordDlg(this);
    }
    return m_passwordDlg->Ask(entered, afterWrongEntry);
}

void CMainFrame::OnRestore() {
    if (!m_programPassword.empty() && m_locked) {
        wxBell();
        if (m_promptRunning) {
            if (m_passwordDlg && m_passwordDlg->IsShown()) {
                m_passwordDlg->Raise();
            }
            return;
        }
        m_promptRunning = true;
        bool unlocked = false;
        // The first pass asks with wrong false; every later pass follows a rejected entry, so the
        // prompt can say so. Any answer other than OK ends the loop with the frame still locked.
        for (bool wrong = false; !unlocked; wrong = true) {
            std::string entered;
            if (AskPassword(entered, wrong) != wxID_OK) {
                break;
            }
            unlocked = IsProgramPassword(m_programPassword, entered);
        }
        m_promptRunning = false;
        // A cancelled prompt hides the frame instead of leaving it visible while locked.
        if (!unlocked) {
            Show(false);
            return;
        }
        m_locked = false;
    }
    // A frame hidden while minimised would come back minimised (the toolkit shows it in the
    // state it was hidden in), and being minimised, would hide again at once.
    Iconize(false);
    wxDocMDIParentFrame::Show(true);
    SetAway(false);
    Raise();
}

LRESULT CMainFrame::OnTrayNotify(WPARAM, LPARAM lParam) {
    if (lParam == kTrayDoubleClick) {
        OnRestore();
    } else if (lParam == kTrayRightButtonDown) {
        // While locked, a right click offers no menu and runs the password restore instead.
        if (!m_programPassword.empty() && m_locked) {
            OnRestore();
            return 1;
        }
        std::unique_ptr<wxMenu> menu = MakeTrayMenu();
        // The menu's Exit comes while the menu still runs its own loop: it closes afterwards.
        const CCloseHold menuShown = MenuCloseHold(*menu);
        m_trayHost->PopupMenu(*menu);
    }
    return 1;
}

std::unique_ptr<wxMenu> CMainFrame::MakeTrayMenu() const {
    auto menu = std::make_unique<wxMenu>();
    const std::vector<CQuillmereDoc*> documents = CQuillmereDoc::GetOpenDocuments();
    // Insert at 0 puts each item above the one before, so the menu lists documents in reverse
    // order: with three documents, index 2's item is on top, yet each id still carries its own
    // index.
    for (size_t i = 0; i < documents.size(); ++i) {
        CQuillmereDoc* doc = documents[i];
        const UINT textId = doc->m_actionHandler.IsRunning() ? IDS_STOP_CAMERA : IDS_START_CAMERA;
        const std::string label = qm::FormatString(textId, doc->GetTitle().c_str());
        wxMenuItem* item = menu->Insert(0, ID_START_STOP_DOCUMENT + static_cast<int>(i),
                                        wxString::FromUTF8(label));
        const auto* capture = dynamic_cast<const CCaptureWnd*>(doc->GetCaptureControl());
        // An item is enabled only within the first kSwitchableDocuments documents, and only when
        // the capture control is a CCaptureWnd with an open source.
        item->Enable(i < kSwitchableDocuments && capture && capture->IsSourceOpen());
    }
    menu->AppendSeparator();
    menu->Append(ID_TRAY_RESTORE, qm::gui::LoadText(IDS_TRAY_RESTORE));
    menu->Append(wxID_EXIT, qm::gui::LoadText(IDS_TRAY_EXIT));
    return menu;
}

void CMainFrame::OnCommandStartStop(wxCommandEvent& event) {
    OnStartStopDocument(event.GetId());
}

void CMainFrame::OnStartStopDocument(int id) {
    const std::vector<CQuillmereDoc*> documents = CQuillmereDoc::GetOpenDocuments();
    // Example: id ID_START_STOP_DOCUMENT + 1 gives index 1, the second open document. An index
    // outside the current list or kSwitchableDocuments does nothing, which also covers a document
    // closed since the menu was built.
    const int index = id - ID_START_STOP_DOCUMENT;
    if (index < 0 || index >= kSwitchableDocuments || index >= static_cast<int>(documents.size())) {
        return;
    }
    CQuillmereDoc* doc = documents[static_cast<size_t>(index)];
    if (doc->m_actionHandler.IsRunning()) {
        doc->m_actionHandler.Stop();
    } else if (CCaptureControl* capture = doc->GetCaptureControl()) {
        capture->SendParentCommand(ID_START_SUPERVISION);
    }
}

void CMainFrame::OnUpdateRestore(wxUpdateUIEvent& event) {
    // Restore is offered only while the frame is minimised or hidden.
    event.Enable(IsIconized() || !IsShown());
}
