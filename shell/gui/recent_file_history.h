#pragma once

#include <wx/filehistory.h>

class wxMenu;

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
