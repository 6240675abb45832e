#include "platform/child_process.h"
#include "platform/registry.h"
#include "platform/registry_profile.h"
#include "shell/gui/print_config_dlg.h"

#include <gtest/gtest.h>
#include <wx/app.h>

namespace {

const std::string kProgramKey = "SOFTWARE\\Merrowin\\Quillmere";

// A printer with a paper the test chooses; its setup reports what the test says.
class FakePaper : public CPrinterPaper {
public:
    FakePaper(int width, int height) : m_width(width), m_height(height) {}
    std::string GetDeviceName() const override { return "Test Printer"; }
    bool GetPaperSize(int& width, int& height) const override {
        width = m_width;
        height = m_height;
        return width > 0 && height > 0;
    }
    bool RunSetup(wxWindow*) override {
        m_width = m_setupWidth;
        m_height = m_setupHeight;
        return true;
    }
    int m_width;
    int m_height;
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
        dialog.CallAfter([&dialog, act] {
            wxYield();
            act();
            if (dialog.IsModal()) {
                dialog.EndModal(wxID_CANCEL);
            }
        });
        return dialog.ShowModal();
    }
    DWORD Value(const char* name) const {
        DWORD value = 12345;
        m_key.ReadDword(name, value);
        return value;
    }

    CRegistry m_key{HKEY_CURRENT_USER};
    PrintLayout m_layout;
};

// Opening and closing with OK any number of times keeps the margins where they were.
TEST_F(PrintConfig, OkWritesTheNineValuesAndTheMarginsComeBackUnchanged) {
    CPrintConfigDlg dialog(nullptr, m_layout, std::make_unique<FakePaper>(210, 297));
    const int result = Show(dialog, [&] {
        qm::RunChildProcess({"import", "-window", "root", "/tmp/h20-print-config.png"}, "",
                            std::chrono::seconds(30));
        dialog.OnOK();
    });
    EXPECT_EQ(result, wxID_OK);
    EXPECT_EQ(Value("Prn_Images"), 6u);
    EXPECT_EQ(Value("Prn_Lines") * Value("Prn_Column") >= 6, true);
    EXPECT_EQ(Value("Prn_Top"), 20u);
    EXPECT_EQ(Value("Prn_Bottom"), 80u);
    EXPECT_EQ(Value("Prn_Left"), 10u);
    EXPECT_EQ(Value("Prn_Right"), 90u);
    EXPECT_EQ(m_key.ReadString("Prn_PageTitle"), "Page");
    EXPECT_EQ(m_key.ReadString("Prn_ImageTitle"), "Image");
    EXPECT_EQ(dialog.GetLayout().lines, static_cast<int>(Value("Prn_Lines")));
}

TEST_F(PrintConfig, CancelWritesNothingAndAPrinterWithoutPaperCancelsAtOnce) {
    {
        CPrintConfigDlg dialog(nullptr, m_layout, std::make_unique<FakePaper>(210, 297));
        EXPECT_EQ(Show(dialog, [] {}), wxID_CANCEL);
    }
    EXPECT_EQ(Value("Prn_Images"), 99u);
    CPrintConfigDlg noPaper(nullptr, m_layout, std::make_unique<FakePaper>(0, 297));
    EXPECT_EQ(noPaper.ShowModal(), wxID_CANCEL);
}

TEST_F(PrintConfig, ASetupReportingNoPaperKeepsTheSheetAndTheTrackerStaysInside) {
    auto paper = std::make_unique<FakePaper>(297, 210);
    FakePaper* fake = paper.get();
    CPrintConfigDlg dialog(nullptr, m_layout, std::move(paper));
    const TrackRect limits = dialog.GetTracker().m_limits;
    fake->m_setupWidth = 0;
    fake->m_setupHeight = 0;
    dialog.OnPrinterSettings();
    EXPECT_EQ(dialog.GetTracker().m_limits, limits);
    EXPECT_GT(dialog.GetCellWidth(), 0);

    const TrackRect before = dialog.GetTracker().m_rect;
    dialog.DragTracker(kHitRight, 1000, 0);
    EXPECT_EQ(dialog.GetTracker().m_rect.right, limits.right);
    dialog.DragTracker(kHitBottom, 0, -1000);
    EXPECT_EQ(dialog.GetTracker().m_rect.Height(), CMarginTracker::kMinSize);
    EXPECT_EQ(dialog.GetTracker().m_rect.top, before.top);
}

} // namespace
