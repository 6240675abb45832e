/*
 * Builds a small dialog with a hidden wrong-password line above a masked field and an OK button.
 * Enter in the field and OK end it with wxID_OK, while Escape ends it with wxID_CANCEL. Ask shows
 * or hides the wrong-password line, refits and centres the dialog, runs it modally, then reads and
 * empties the field.
 */
#include "shell/gui/password_dlg.h"

#include "platform/gui/string_text.h"
#include "shell/gui/shell_ids.h"

#include <wx/button.h>
#include <wx/sizer.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>

CPasswordDlg::CPasswordDlg(wxWindow* parent)
    : wxDialog(parent, wxID_ANY, qm::gui::LoadText(IDS_PASSWORD_CAPTION)) {
    m_wrongEntry = new wxStaticText(this, wxID_ANY, qm::gui::LoadText(IDS_WRONG_PASSWORD));
    // wxTE_PROCESS_ENTER makes Enter raise the wxEVT_TEXT_ENTER bound below instead of being
    // passed to the dialog.
    m_edit = new wxTextCtrl(this, 1010, wxEmptyString, wxDefaultPosition, wxSize(200, -1),
                            wxTE_PASSWORD | wxTE_PROCESS_ENTER);
    auto* ok = new wxButton(this, wxID_OK);
    ok->SetDefault();
    auto* row = new wxBoxSizer(wxHORIZONTAL);
    row->Add(m_edit, 1, wxALIGN_CENTER_VERTICAL | wxALL, 8);
    row->Add(ok, 0, wxALIGN_CENTER_VERTICAL | wxALL, 8);
    auto* column = new wxBoxSizer(wxVERTICAL);
    column->Add(m_wrongEntry, 0, wxLEFT | wxRIGHT | wxTOP, 8);
    column->Add(row, 0, wxEXPAND);
    // Hidden before the first fit, so the starting size leaves the line out; Ask refits whenever
    // it is shown.
    m_wrongEntry->Hide();
    SetSizerAndFit(column);
    SetEscapeId(wxID_CANCEL);
    m_edit->Bind(wxEVT_TEXT_ENTER, [this](wxCommandEvent&) { EndModal(wxID_OK); });
    // The toolkit turns Escape into a click on a Cancel button, and this dialog has none.
    Bind(wxEVT_CHAR_HOOK, [this](wxKeyEvent& event) {
        if (IsEscapeKey(event)) {
            EndModal(wxID_CANCEL);
            return;
        }
        event.Skip();
    });
    Bind(wxEVT_INIT_DIALOG, [this](wxInitDialogEvent& event) {
        // Skip keeps the default initialisation, which runs before the focus is set.
        event.Skip();
        m_edit->SetFocus();
        Raise();
    });
}

int CPasswordDlg::Ask(std::string& entered, bool afterWrongEntry) {
    m_wrongEntry->Show(afterWrongEntry);
    // Showing or hiding the line changes the needed height, so the size hints are recomputed
    // before centring.
    GetSizer()->SetSizeHints(this);
    CentreOnParent();
    const int result = ShowModal();
    // Any ending but OK, including the close box, returns an empty string.
    entered = result == wxID_OK ? m_edit->GetValue().utf8_string() : std::string();
    m_edit->Clear();
    // Any modal result other than wxID_OK is reported as wxID_CANCEL.
    return result == wxID_OK ? wxID_OK : wxID_CANCEL;
}

bool CPasswordDlg::TellsWrongEntry() const {
    // Tells whether the last Ask was given afterWrongEntry as true.
    return m_wrongEntry->IsShown();
}
