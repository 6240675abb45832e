#pragma once

#include <string>
#include <wx/dialog.h>

class wxTextCtrl;

// Asks for the program password: one hidden-text field and OK; Escape and the close box
// cancel.
class CPasswordDlg : public wxDialog {
public:
    explicit CPasswordDlg(wxWindow* parent);

    // Shows the dialog modally; wxID_OK with the text typed, else wxID_CANCEL. The field is
    // emptied afterwards, so no password stays in it.
    int Ask(std::string& entered);

private:
    wxTextCtrl* m_edit;
};
