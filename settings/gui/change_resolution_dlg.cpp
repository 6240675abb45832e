/*
 * Builds the resolution dialog from kRadios as one radio group above OK and Cancel. When the
 * dialog is initialised it checks the radio of m_resolution, and on OK it reads the checked radio
 * back into m_resolution before ending. The radio ids are also the window ids, which is how Radio
 * finds them.
 */
#include "settings/gui/change_resolution_dlg.h"

#include "platform/string_ids.h"
#include "platform/string_table.h"

#include <wx/button.h>
#include <wx/radiobut.h>
#include <wx/sizer.h>

namespace {

constexpr int kBorder = 8;

// Radio ids with their texts (string ids) in the dialog's order.
constexpr std::pair<int, UINT> kRadios[] = {
    {CChangeResolutionDlg::IDC_FULL, IDS_RESOLUTION_FULL},
    {CChangeResolutionDlg::IDC_HALF, IDS_RESOLUTION_HALF},
    {CChangeResolutionDlg::IDC_QUARTER, IDS_RESOLUTION_QUARTER},
    {CChangeResolutionDlg::IDC_DC, IDS_RESOLUTION_DC}};

} // namespace

CChangeResolutionDlg::CChangeResolutionDlg(wxWindow* parent)
    : wxDialog(parent, wxID_ANY, qm::LoadString(IDS_CHANGE_RESOLUTION_TITLE)) {
    auto* top = new wxBoxSizer(wxVERTICAL);
    bool first = true;
    // Only the first radio carries wxRB_GROUP, so the four form one group in which checking one
    // clears the others.
    for (const auto& [id, text] : kRadios) {
        top->Add(new wxRadioButton(this, id, qm::LoadString(text), wxDefaultPosition, wxDefaultSize,
                                   first ? wxRB_GROUP : 0),
                 0, wxALL, kBorder);
        first = false;
    }
    top->Add(CreateStdDialogButtonSizer(wxOK | wxCANCEL), 0, wxEXPAND | wxALL, kBorder);
    SetSizerAndFit(top);
    // Skip lets wx's own init-dialog handling run after the radio is checked.
    Bind(wxEVT_INIT_DIALOG, [this](wxInitDialogEvent& event) {
        OnInitDialog();
        event.Skip();
    });
    Bind(wxEVT_BUTTON, &CChangeResolutionDlg::OnOkButton, this, wxID_OK);
}

wxRadioButton* CChangeResolutionDlg::Radio(int id) const {
    return static_cast<wxRadioButton*>(FindWindow(id));
}

bool CChangeResolutionDlg::OnInitDialog() {
    // Half is the fallback, so a value outside the four still checks one radio.
    int checked = IDC_HALF;
    if (m_resolution == DVRESOLUTION_FULL) {
        checked = IDC_FULL;
    } else if (m_resolution == DVRESOLUTION_QUARTER) {
        checked = IDC_QUARTER;
    } else if (m_resolution == DVRESOLUTION_DC) {
        checked = IDC_DC;
    }
    Radio(checked)->SetValue(true);
    return true;
}

void CChangeResolutionDlg::OnOK() {
    m_resolution = DVRESOLUTION_HALF;
    if (Radio(IDC_FULL)->GetValue()) {
        m_resolution = DVRESOLUTION_FULL;
    } else if (Radio(IDC_QUARTER)->GetValue()) {
        m_resolution = DVRESOLUTION_QUARTER;
    } else if (Radio(IDC_DC)->GetValue()) {
        m_resolution = DVRESOLUTION_DC;
    }
    // A modal run ends with OK; a modeless one only records the code and hides.
    if (IsModal()) {
        EndModal(wxID_OK);
    } else {
        SetReturnCode(wxID_OK);
        Hide();
    }
}

void CChangeResolutionDlg::OnOkButton(wxCommandEvent&) {
    OnOK();
}
