/*
 * Tests the print configuration dialog against a fake printer whose paper size, and the size its
 * setup reports, each test sets. The fixture points the profile at the program key, seeds
 * "Prn_Images" with 99 and fills a layout with known image count, margins and titles. Show runs
 * the dialog modally and performs the test's action from a call queued into that modal loop,
 * cancelling afterwards if the dialog is still open. Value reads a stored number back, so the
 * tests can check what OK or Cancel left behind.
 */
#include "platform/registry.h"
#include "platform/registry_profile.h"
#include "shell/gui/print_config_dlg.h"

#include <gtest/gtest.h>
#include <optional>
#include <wx/app.h>
#include <wx/textctrl.h>

namespace {

const std::string kProgramKey = "SOFTWARE\\Merrowin\\Quillmere";

// A printer with a paper the test chooses; its setup reports what the test says.
class FakePaper : public CPrinterPaper {
public:
    FakePaper(int width, int height) : m_width(width), m_height(height) {}
    std::string GetDeviceName() const override { return "Test Printer"; }
    // Succeeds only when both sides are positive: (210, 297) succeeds, while (0, 297) or (0, 0)
    // report no paper.
    bool GetPaperSize(int& width, int& height) const override {
        width = m_width;
        height = m_height;
        return width > 0 && height > 0;
    }
    // Replaces the current paper with the setup sizes and always reports success; with both left
    // at 0 the next GetPaperSize fails.
    bool RunSetup(wxWindow*) override {
        m_width = m_setupWidth;
        m_height = m_setupHeight;
        return true;
    }
    int m_width;
    int m_height;
    // Zero until a test sets them, so a setup that no test sized leaves the printer without paper.
    int m_setupWidth = 0;
    int m_setupHeight = 0;
};

class PrintConfig : public ::testing::Test {
protected:
    void SetUp() override {
        // Windows an earlier test closed go first: their timers would run in this modal loop.
        wxTheApp->ProcessIdle();
        qm::SetProfileKey(kProgramKey);
        m_key.Create(kProgramKey);
        // A marker that OK overwrites with the layout's 6 and Cancel leaves, so the two outcomes
        // can be told apart.
        m_key.WriteDword("Prn_Images", 99);
        m_layout.images = 6;
        m_layout.top = 20;
        m_layout.bottom = 80;
        m_layout.left = 10;
        m_layout.right = 90;
        m_layout.pageTitle = "Page";
        m_layout.imageTitle = "Image";
    }
    // Shows the dialog modally and runs act inside it.
    int Show(CPrintConfigDlg& dialog, std::function<void()> act) {
        // Queued rather than run now, so act executes inside ShowModal's loop; wxYield first lets
        // pending events run, and EndModal is skipped when act has already ended the dialog, as
        // OnOK does.
        dialog.CallAfter([&dialog, act] {
            wxYield();
            act();
            if (dialog.IsModal()) {
                dialog.EndModal(wxID_CANCEL);
            }
        });
        // The code given to EndModal: wxID_OK after OnOK, wxID_CANCEL from the queued call
        // otherwise.
        return dialog.ShowModal();
    }
    // A stored number; nothing when the value is missing.
    std::optional<DWORD> Value(const char* name) const {
        DWORD value = 0;
        // A failed read gives nullopt, so a missing value differs from a stored 0.
        if (!m_key.ReadDword(name, value)) {
            return std::nullopt;
        }
        return value;
    }

    CRegistry m_key{HKEY_CURRENT_USER};
    PrintLayout m_layout;
};

// The program's default page title, the longest a user meets, shows whole in its field.
TEST_F(PrintConfig, ThePageTitleFieldHoldsTheWholeDefaultTitle) {
    m_layout = DefaultPrintLayout("Quillmere");
    CPrintConfigDlg dialog(nullptr, m_layout, std::make_unique<FakePaper>(210, 297));
    // The cast yields null if that id names no text control, which the assertion catches before
    // the width check.
    auto* field = dynamic_cast<wxTextCtrl*>(dialog.FindWindow(1077));
    ASSERT_TRUE(field);
    EXPECT_GE(field->GetClientSize().x,
              field->GetTextExtent(wxString::FromUTF8(m_layout.pageTitle)).x);
}

// OK stores the layout the dialog holds; the margins come back as they went in.
TEST_F(PrintConfig, OkWritesTheNineValuesAndTheMarginsComeBackUnchanged) {
    CPrintConfigDlg dialog(nullptr, m_layout, std::make_unique<FakePaper>(210, 297));
    EXPECT_EQ(Show(dialog, [&] { dialog.OnOK(); }), wxID_OK);
    const PrintLayout& shown = dialog.GetLayout();
    // The grid must give a cell to each of the 6 images, for example 2 lines by 3 columns.
    EXPECT_GE(shown.lines * shown.columns, 6);
    EXPECT_EQ(Value("Prn_Lines"), std::optional<DWORD>(shown.lines));
    EXPECT_EQ(Value("Prn_Column"), std::optional<DWORD>(shown.columns));
    EXPECT_EQ(Value("Prn_Images"), std::optional<DWORD>(6));
    EXPECT_EQ(Value("Prn_Top"), std::optional<DWORD>(20));
    EXPECT_EQ(Value("Prn_Bottom"), std::optional<DWORD>(80));
    EXPECT_EQ(Value("Prn_Left"), std::optional<DWORD>(10));
    EXPECT_EQ(Value("Prn_Right"), std::optional<DWORD>(90));
    EXPECT_EQ(m_key.ReadString("Prn_PageTitle"), "Page");
    EXPECT_EQ(m_key.ReadString("Prn_ImageTitle"), "Image");
}

TEST_F(PrintConfig, CancelWritesNothingAndAPrinterWithoutPaperCancelsAtOnce) {
    {
        // The inner scope destroys this dialog before the stored value is checked.
        CPrintConfigDlg dialog(nullptr, m_layout, std::make_unique<FakePaper>(210, 297));
        EXPECT_EQ(Show(dialog, [] {}), wxID_CANCEL);
    }
    EXPECT_EQ(Value("Prn_Images"), std::optional<DWORD>(99));
    CPrintConfigDlg noPaper(nullptr, m_layout, std::make_unique<FakePaper>(0, 297));
    // No Show helper is used here, since a dialog without paper must end without entering a loop
    // that needs cancelling.
    EXPECT_EQ(noPaper.ShowModal(), wxID_CANCEL);

    // Without printer defaults the setup comes first; the paper chosen there opens the sheet.
    auto fresh = std::make_unique<FakePaper>(0, 0);
    fresh->m_setupWidth = 210;
    fresh->m_setupHeight = 297;
    CPrintConfigDlg afterSetup(nullptr, m_layout, std::move(fresh));
    bool shown = false;
    // IsShown is read inside the modal loop, after the setup has supplied 210 by 297.
    EXPECT_EQ(Show(afterSetup, [&] { shown = afterSetup.IsShown(); }), wxID_CANCEL);
    EXPECT_TRUE(shown);
    EXPECT_GT(afterSetup.GetCellWidth(), 0);
}

TEST_F(PrintConfig, ASetupReportingNoPaperKeepsTheSheetAndTheTrackerStaysInside) {
    auto paper = std::make_unique<FakePaper>(297, 210);
    FakePaper* fake = paper.get();
    CPrintConfigDlg dialog(nullptr, m_layout, std::move(paper));
    // Limits taken before the setup, to show a setup reporting 0 by 0 keeps the old sheet.
    const TrackRect limits = dialog.GetTracker().m_limits;
    fake->m_setupWidth = 0;
    fake->m_setupHeight = 0;
    dialog.OnPrinterSettings();
    EXPECT_EQ(dialog.GetTracker().m_limits, limits);
    EXPECT_GT(dialog.GetCellWidth(), 0);

    const TrackRect before = dialog.GetTracker().m_rect;
    // A drag far past the sheet stops at its right limit.
    dialog.DragTracker(kHitRight, 1000, 0);
    EXPECT_EQ(dialog.GetTracker().m_rect.right, limits.right);
    // Dragging the bottom 1000 upward shrinks the rectangle only to its minimum height and leaves
    // its top where it was.
    dialog.DragTracker(kHitBottom, 0, -1000);
    EXPECT_EQ(dialog.GetTracker().m_rect.Height(), CMarginTracker::kMinSize);
    EXPECT_EQ(dialog.GetTracker().m_rect.top, before.top);
}

} // namespace
