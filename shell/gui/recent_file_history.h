#pragma once

#include <wx/docview.h>
#include <wx/filehistory.h>

class wxMenu;

// The program keeps ten recent files; the class library's own ids and handlers end at nine.
constexpr int kRecentFiles = 10;
constexpr int kLastRecentFileId = wxID_FILE1 + kRecentFiles - 1;

// The recent files of the Configuration menu, above Exit as every program has them: the class
// library appends them after the menu's last item.
class CRecentFileHistory : public wxFileHistory {
public:
    using wxFileHistory::wxFileHistory;

    void AddFileToHistory(const wxString& file) override;
    void RemoveFileFromHistory(size_t i) override;
    void AddFilesToMenu() override;
    void AddFilesToMenu(wxMenu* menu) override;

private:
    void PlaceAboveExit();
    void PlaceAboveExit(wxMenu& menu) const;
};

// The program's document manager: its history is a CRecentFileHistory of kRecentFiles, and it
// opens each of them from the menu.
class CQuillmereDocManager : public wxDocManager {
public:
    CQuillmereDocManager();
    wxFileHistory* OnCreateFileHistory() override;
};
