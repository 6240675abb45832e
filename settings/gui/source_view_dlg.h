#pragma once

#include <string>
#include <wx/dialog.h>

class wxTextCtrl;

// The text of a page template, shown read-only in a window of its own beside the settings,
// which stay usable meanwhile.
class CSourceViewDlg : public wxDialog {
public:
    CSourceViewDlg(wxWindow* parent, const std::string& path, const std::string& text);

    std::string GetText() const;

private:
    wxTextCtrl* m_text;
};
