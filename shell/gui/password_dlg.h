#pragma once

#include <string>
#include <wx/dialog.h>

class wxStaticText;
class wxTextCtrl;

// Asks for the program password: one hidden-text field and OK; Escape and the close box
// cancel.
class CPasswordDlg : public wxDialog {
public:
    explicit CPasswordDlg(wxWindow* parent);

    // Shows the dialog modally; wxID_OK with the text typed, else wxID_CANCEL. After a wrong
    // entry the dialog says so above the field. The field is emptied afterwards, so no
    // password stays in it.
    int Ask(std::string& entered, bool afterWrongEntry);
    bool TellsWrongEntry() const;

private:
    wxStaticText* m_wrongEntry;
    wxTextCtrl* m_edit;
};
