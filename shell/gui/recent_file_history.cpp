#include "shell/gui/recent_file_history.h"

#include <vector>
#include <wx/menu.h>

void CRecentFileHistory::AddFileToHistory(const wxString& file) {
    wxFileHistory::AddFileToHistory(file);
    PlaceAboveExit();
}

void CRecentFileHistory::RemoveFileFromHistory(size_t i) {
    wxFileHistory::RemoveFileFromHistory(i);
    PlaceAboveExit();
}

void CRecentFileHistory::AddFilesToMenu() {
    wxFileHistory::AddFilesToMenu();
    PlaceAboveExit();
}

void CRecentFileHistory::AddFilesToMenu(wxMenu* menu) {
    wxFileHistory::AddFilesToMenu(menu);
    if (menu) {
        PlaceAboveExit(*menu);
    }
}

void CRecentFileHistory::PlaceAboveExit() {
    for (wxObject* menu : GetMenus()) {
        PlaceAboveExit(*static_cast<wxMenu*>(menu));
    }
}

// Wherever the class library left them, the files end up as "separator, files, separator, Exit".
void CRecentFileHistory::PlaceAboveExit(wxMenu& menu) const {
    const int first = GetBaseId();
    const int last = first + GetMaxFiles() - 1;
    std::vector<wxMenuItem*> files;
    for (int id = first; id <= last; ++id) {
        if (wxMenuItem* item = menu.FindChildItem(id)) {
            files.push_back(menu.Remove(item));
        }
    }
    size_t exit = 0;
    if (!menu.FindChildItem(wxID_EXIT, &exit)) {
        for (wxMenuItem* item : files) {
            menu.Append(item);
        }
        return;
    }
    // The separators the library put after Exit, and the one of an earlier placing.
    while (menu.GetMenuItemCount() > exit + 1 &&
           menu.FindItemByPosition(menu.GetMenuItemCount() - 1)->IsSeparator()) {
        menu.Destroy(menu.FindItemByPosition(menu.GetMenuItemCount() - 1));
    }
    while (exit >= 2 && menu.FindItemByPosition(exit - 1)->IsSeparator() &&
           menu.FindItemByPosition(exit - 2)->IsSeparator()) {
        menu.Destroy(menu.FindItemByPosition(--exit));
    }
    if (files.empty()) {
        return;
    }
    for (wxMenuItem* item : files) {
        menu.Insert(exit++, item);
    }
    menu.InsertSeparator(exit);
}

// The class library's constructor makes its history before this class exists, so the override
// alone would never be asked.
CQuillmereDocManager::CQuillmereDocManager() {
    delete m_fileHistory;
    m_fileHistory = OnCreateFileHistory();
    Bind(wxEVT_MENU, &CQuillmereDocManager::OnMRUFile, this, wxID_FILE9 + 1, kLastRecentFileId);
}

wxFileHistory* CQuillmereDocManager::OnCreateFileHistory() {
    return new CRecentFileHistory(kRecentFiles);
}
