#pragma once

#include <wx/dialog.h>

class wxRadioButton;

// DV decoder display resolutions.
constexpr int DVRESOLUTION_FULL = 1000;
constexpr int DVRESOLUTION_HALF = 1001;
constexpr int DVRESOLUTION_QUARTER = 1002;
constexpr int DVRESOLUTION_DC = 1003;

// "Change Resolution" (dialog 106): four radio buttons for a DV decoder's display resolution.
// Linux has no DV decoder for a capture source, so no source offers it; the dialog and its
// mapping stand ready for one.
class CChangeResolutionDlg : public wxDialog {
public:
    static constexpr int kDialogId = 106;
    static constexpr int IDC_DC = 3000;
    static constexpr int IDC_QUARTER = 3001;
    static constexpr int IDC_HALF = 3002;
    static constexpr int IDC_FULL = 3003;

    explicit CChangeResolutionDlg(wxWindow* parent);

    // Checks the radio of the resolution; any value but full, quarter and DC checks half.
    bool OnInitDialog();
    // The resolution from the radios, then the dialog ends with OK.
    void OnOK();

    int m_resolution = DVRESOLUTION_HALF;

private:
    void OnOkButton(wxCommandEvent& event);
    wxRadioButton* Radio(int id) const;
};
