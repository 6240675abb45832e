#pragma once

#include <string>
#include <wx/dialog.h>

class wxTextCtrl;

// The text of a page template, shown read-only in a window of its own. It runs modally over the
// settings window that opened it: beside a modal window it would get neither clicks nor keys
// (they reach the modal window, whose Escape then cancels every edit). Its Close button, its
// title bar's close box, Alt+F4 and Escape each end the viewer only.
class CSourceViewDlg : public wxDialog {
public:
    CSourceViewDlg(wxWindow* parent, const std::string& path, const std::string& text);

    std::string GetText() const;

private:
    void Finish();

    wxTextCtrl* m_text;
};
