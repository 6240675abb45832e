/*
 * Wraps wxDirDialog as a folder browser. Its setters change the owner, title, flags and start
 * folder only while no dialog is open. DoBrowse runs the dialog modally and calls OnInitialized
 * first, so a subclass can set the start folder there. The initial-folder browser keeps its folder
 * and hands it to SetSelection at that point.
 */
#include "settings/gui/folder_browser.h"

#include "platform/gui/string_text.h"

#include <wx/dirdlg.h>

CFolderBrowser::CFolderBrowser(wxWindow* owner, UINT titleId) : m_owner(owner) {
    // Title id 0 leaves the title empty.
    if (titleId >= 1) {
        m_title = qm::gui::LoadText(titleId);
    }
}

void CFolderBrowser::SetOwner(wxWindow* owner) {
    if (!m_open) {
        m_owner = owner;
    }
}

void CFolderBrowser::SetTitle(const wxString& title) {
    if (!m_open) {
        m_title = title;
    }
}

void CFolderBrowser::SetFlags(UINT flags) {
    if (!m_open) {
        m_flags = flags;
    }
}

void CFolderBrowser::SetSelection(const wxString& path) {
    if (!m_open) {
        m_selection = path;
    }
}

// The directory dialog has no status line, so the text is dropped.
void CFolderBrowser::SetStatusText(const wxString&) {}

BOOL CFolderBrowser::DoBrowse() {
    // Cleared first, so a cancelled browse leaves no earlier path.
    m_path.clear();
    OnInitialized();
    wxDirDialog dialog(m_owner, m_title, m_selection, wxDD_DEFAULT_STYLE | wxDD_DIR_MUST_EXIST);
    m_open = true;
    const int answer = dialog.ShowModal();
    m_open = false;
    if (answer != wxID_OK) {
        return FALSE;
    }
    m_path = dialog.GetPath();
    return TRUE;
}

CInitialFolderBrowser::CInitialFolderBrowser(wxWindow* owner, UINT titleId)
    : CFolderBrowser(owner, titleId) {}

void CInitialFolderBrowser::SetInitialFolder(const wxString& path) {
    m_initialFolder = path;
    if (m_initialFolder.length() > 1 && m_initialFolder.EndsWith("/")) {
        m_initialFolder.RemoveLast();
    }
}

void CInitialFolderBrowser::OnInitialized() {
    SetSelection(m_initialFolder);
    SetStatusText(m_initialFolder);
}

void CInitialFolderBrowser::OnSelChanged(const wxString& path) {
    SetStatusText(path);
}
