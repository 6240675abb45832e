/*
 * Tests CChangeResolutionDlg without showing it. When OnInitDialog runs, the value in m_resolution
 * checks one of four radios; OnOK then writes the checked radio's value back and ends the dialog
 * with wxID_OK. Each parameterised case pairs a given value with the radio expected to be checked
 * and the value expected after OK, and a value outside the four constants falls back to the half
 * radio. A second test checks the title and two radio labels as the dialog builds them.
 */
#include "settings/gui/change_resolution_dlg.h"

#include <gtest/gtest.h>
#include <wx/radiobut.h>

namespace {

struct ResolutionCase {
    int given;
    int checkedRadio;
    int afterOk;
};

// gtest's printer hook: names each case by its given constant instead of dumping the struct's
// bytes.
void PrintTo(const ResolutionCase& c, std::ostream* out) {
    switch (c.given) {
    case DVRESOLUTION_FULL:
        *out << "DVRESOLUTION_FULL";
        break;
    case DVRESOLUTION_HALF:
        *out << "DVRESOLUTION_HALF";
        break;
    case DVRESOLUTION_QUARTER:
        *out << "DVRESOLUTION_QUARTER";
        break;
    case DVRESOLUTION_DC:
        *out << "DVRESOLUTION_DC";
        break;
    default:
        *out << "unknown resolution " << c.given;
    }
}

class ChangeResolution : public ::testing::TestWithParam<ResolutionCase> {};

TEST_P(ChangeResolution, TheRadioShowsTheValueAndOkGivesItsValue) {
    const ResolutionCase& c = GetParam();
    // Built with no parent and never shown; its handlers are called directly.
    CChangeResolutionDlg dialog(nullptr);
    dialog.m_resolution = c.given;
    // Called by hand to set the radios from m_resolution.
    dialog.OnInitDialog();
    // Exactly one of the four radios must be checked, the one the case names.
    for (int id : {CChangeResolutionDlg::IDC_DC, CChangeResolutionDlg::IDC_QUARTER,
                   CChangeResolutionDlg::IDC_HALF, CChangeResolutionDlg::IDC_FULL}) {
        auto* radio = static_cast<wxRadioButton*>(dialog.FindWindow(id));
        ASSERT_NE(radio, nullptr);
        EXPECT_EQ(radio->GetValue(), id == c.checkedRadio) << id;
    }
    // OK turns the checked radio into the value written back to m_resolution.
    dialog.OnOK();
    EXPECT_EQ(dialog.m_resolution, c.afterOk);
    EXPECT_EQ(dialog.GetReturnCode(), wxID_OK);
}

INSTANTIATE_TEST_SUITE_P(
    Settings, ChangeResolution,
    ::testing::Values(ResolutionCase{DVRESOLUTION_FULL, CChangeResolutionDlg::IDC_FULL, 1000},
                      ResolutionCase{DVRESOLUTION_HALF, CChangeResolutionDlg::IDC_HALF, 1001},
                      ResolutionCase{DVRESOLUTION_QUARTER, CChangeResolutionDlg::IDC_QUARTER, 1002},
                      ResolutionCase{DVRESOLUTION_DC, CChangeResolutionDlg::IDC_DC, 1003},
                      // An unknown value shows "&Half", and OK makes it half.
                      ResolutionCase{7, CChangeResolutionDlg::IDC_HALF, 1001}));

TEST(ChangeResolutionTexts, RadiosCarryTheirTextsWithoutClosingParenthesis) {
    CChangeResolutionDlg dialog(nullptr);
    EXPECT_EQ(dialog.GetTitle(), "Change Resolution");
    // Labels are compared as the dialog builds them, without the closing parenthesis.
    EXPECT_EQ(
        static_cast<wxRadioButton*>(dialog.FindWindow(CChangeResolutionDlg::IDC_FULL))->GetLabel(),
        "&Full (NTSC: 720x480, PAL: 720x576");
    EXPECT_EQ(
        static_cast<wxRadioButton*>(dialog.FindWindow(CChangeResolutionDlg::IDC_DC))->GetLabel(),
        "&DC (NTSC: 88x60, PAL: 88x76");
}

} // namespace
