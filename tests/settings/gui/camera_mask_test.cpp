#include "engine/gui/capture_wnd.h"
#include "engine/quillmere_doc.h"
#include "imaging/image.h"
#include "platform/child_process.h"
#include "settings/gui/check_item_combo.h"
#include "settings/gui/image_mask_dlg.h"
#include "settings/gui/prop_sheet.h"
#include "support/camera_sheet_fixture.h"
#include "support/command_output.h"
#include "support/gui_events.h"
#include "support/image_pixels.h"

#include <array>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <gtest/gtest.h>
#include <string>
#include <wx/button.h>
#include <wx/checkbox.h>

namespace {

using namespace qm::test;
using namespace std::chrono_literals;

constexpr int kMaskWidth = 320;
// Where a check-mark item's text begins.
constexpr int kTextStart = 18;
constexpr int kMaskHeight = 240;
// A 24-bit BMP of 320 × 240: the headers and rows of 960 bytes, already a multiple of four.
constexpr std::uintmax_t kMaskFileSize = 14 + 40 + kMaskWidth * 3 * kMaskHeight;

// Where the default brush, clicked at (100, 50), blackens the mask, and points just outside.
struct MaskPoint {
    int x;
    int y;
    bool black;
};
constexpr MaskPoint kBrushedPoints[] = {{84, 34, true},   {115, 65, true},  {100, 50, true},
                                        {83, 50, false},  {116, 50, false}, {100, 33, false},
                                        {100, 66, false}, {10, 10, false}};

// Runs the sheet's events until done; the bound only ends a test that fails.
void RunUntil(const std::function<bool()>& done) {
    RunEventsUntil(done, 60s, IdleHandlers::Run);
}

class CameraMask : public CameraSheet {
protected:
    // The "Mask" button of the motion detection page, with "Use Mask" checked first; the mask
    // dialog it opens is worked while it runs modally.
    void PaintWithTheMaskButton(CPropSheet& sheet,
                                const std::function<void(CImageMaskDlg&)>& work) {
        auto* useMask = Find<wxCheckBox>(sheet.m_pPropSens, "IDC_USE_MASK");
        useMask->SetValue(true);
        Send(useMask, wxEVT_CHECKBOX, 1);
        auto* button = Find<wxButton>(sheet.m_pPropSens, "IDC_MASK");
        ASSERT_TRUE(button->IsEnabled());
        bool opened = false;
        m_frame->CallAfter([&] {
            CImageMaskDlg* dialog = FindModal<CImageMaskDlg>();
            ASSERT_NE(dialog, nullptr);
            opened = true;
            work(*dialog);
        });
        Send(button, wxEVT_BUTTON);
        EXPECT_TRUE(opened);
    }

    static void PaintAndPress(CImageMaskDlg& dialog, int button) {
        for (auto type : {wxEVT_LEFT_DOWN, wxEVT_LEFT_UP}) {
            wxMouseEvent mouse(type);
            mouse.m_x = 100;
            mouse.m_y = 50;
            mouse.SetEventObject(dialog.GetMaskWnd());
            dialog.GetMaskWnd()->GetEventHandler()->ProcessEvent(mouse);
        }
        if (const char* folder = std::getenv("QM_SCREENSHOT_DIR")) {
            // The picture is taken once the mask, painted as it now is, is on the screen.
            wxWindow* mask = dialog.GetMaskWnd();
            bool painted = false;
            const auto notePaint = [&painted](wxPaintEvent& event) {
                painted = true;
                event.Skip();
            };
            mask->Bind(wxEVT_PAINT, notePaint);
            mask->Refresh();
            RunUntil([&] { return painted && mask->IsShownOnScreen(); });
            mask->Unbind(wxEVT_PAINT, notePaint);
            qm::RunChildProcess({"import", "-window", "root", std::string(folder) + "/mask.png"},
                                "", 30s);
        }
        Send(dialog.FindWindow(button), wxEVT_BUTTON);
    }

    std::string MaskFile() const { return (m_folder.Path() / "DoorMask.bmp").string(); }

    std::string Identify(const std::string& format) const {
        return RunText("identify -format '" + format + "' '" + MaskFile() + "'");
    }
};

TEST_F(CameraMask, AMaskPaintedFromThePageIsSavedAsDoorMaskAndUsedAfterReopening) {
    CPropSheet& sheet = OpenSheet();
    PaintWithTheMaskButton(sheet, [](CImageMaskDlg& dialog) { PaintAndPress(dialog, wxID_OK); });
    ASSERT_NE(m_doc.GetMask(), nullptr);
    EXPECT_TRUE(m_doc.IsModified());
    EXPECT_TRUE(sheet.PressOk());
    m_sheet.reset();
    EXPECT_TRUE(m_doc.Records().Capture().m_useMask);
    ASSERT_TRUE(m_doc.OnSaveDocument(m_cameraFile));

    // ImageMagick judges the file: 24-bit colour of 320 × 240 with the brushed square.
    ASSERT_TRUE(std::filesystem::exists(MaskFile()));
    EXPECT_EQ(std::filesystem::file_size(MaskFile()), kMaskFileSize);
    EXPECT_EQ(Identify("%m %w %h %z"), "BMP3 320 240 8");
    EXPECT_TRUE(Identify("%r").starts_with("DirectClass")) << Identify("%r");
    for (const MaskPoint& point : kBrushedPoints) {
        const std::string expected = point.black ? "srgb(0,0,0)" : "srgb(255,255,255)";
        EXPECT_EQ(
            Identify("%[pixel:p{" + std::to_string(point.x) + "," + std::to_string(point.y) + "}]"),
            expected)
            << point.x << "," << point.y;
    }

    // Reopened, the camera reads the mask back and its window's next check weighs by it.
    m_window->ReleaseSource();
    CQuillmereDoc reopened;
    ASSERT_TRUE(reopened.OnOpenDocument(m_cameraFile));
    ASSERT_NE(reopened.GetMask(), nullptr);
    EXPECT_TRUE(reopened.Records().Capture().m_useMask);
    auto* window = AddWindow(reopened);
    ASSERT_TRUE(window->SetSource("Test Pattern", kDriverSourceType));
    ASSERT_TRUE(window->Start());
    window->OnTimer(CCaptureWnd::kFrameTimerId);
    CTestPatternDevice::StepClock();
    m_queue.RunPending();
    ASSERT_NE(window->GetCurrentImage(), nullptr);
    window->DetectMotion();
    const CImage* used = window->GetMaskImage();
    ASSERT_NE(used, nullptr);
    for (const MaskPoint& point : kBrushedPoints) {
        const int x = point.x * used->GetWidth() / kMaskWidth;
        const int y = point.y * used->GetHeight() / kMaskHeight;
        EXPECT_EQ(PixelFromTop(*used, x, y)[0], point.black ? 0 : 255) << x << "," << y;
    }
    window->Stop(TRUE);
    window->Destroy();
    reopened.SetCaptureControl(nullptr);
}

TEST_F(CameraMask, CancelInTheMaskDialogKeepsTheCamerasMask) {
    CPropSheet& sheet = OpenSheet();
    PaintWithTheMaskButton(sheet,
                           [](CImageMaskDlg& dialog) { PaintAndPress(dialog, wxID_CANCEL); });
    EXPECT_EQ(m_doc.GetMask(), nullptr);
    EXPECT_FALSE(m_doc.IsModified());
}

// Clicks with the real pointer at a point of the window, as the user does.
void ClickAt(wxWindow* window, int x, int y) {
    const wxPoint screen = window->ClientToScreen(wxPoint(x, y));
    qm::RunChildProcess({"xdotool", "mousemove", "--sync", std::to_string(screen.x),
                         std::to_string(screen.y), "click", "1"},
                        "", 30s);
}

// The real keyboard's key, as the user presses it.
void PressKey(const char* key) {
    qm::RunChildProcess({"xdotool", "key", "--clearmodifiers", key}, "", 30s);
}

TEST_F(CameraMask, TheDetectionListOpensOnItsTextTogglesOnItsBoxAndEscapeClosesOnlyIt) {
    CPropSheet& sheet = OpenSheet();
    sheet.Raise();
    auto* combo = Find<CCheckItemCombo>(sheet.m_pPropSens, "IDC_DETECTION");
    ASSERT_NE(combo, nullptr);
    // The list's box is on the screen and drawn before the pointer comes.
    bool painted = false;
    combo->Bind(wxEVT_PAINT, [&](wxPaintEvent& event) {
        painted = true;
        event.Skip();
    });
    combo->Refresh();
    RunUntil([&] { return painted && combo->IsShownOnScreen(); });
    ASSERT_TRUE(painted);
    const int mark = combo->GetItemData(0);
    const wxSize size = combo->GetClientSize();

    ClickAt(combo, kTextStart / 2, size.y / 2);
    RunUntil([&] { return combo->GetItemData(0) != mark; });
    EXPECT_EQ(combo->GetItemData(0), mark ? 0 : 1);
    EXPECT_EQ(sheet.GetSettings().m_motionDetection != FALSE, mark == 0);
    EXPECT_FALSE(combo->IsPopupShown());

    // The text's first letter, beside the box, opens the list as the rest of the text does.
    ClickAt(combo, kTextStart + 4, size.y / 2);
    RunUntil([&] { return combo->IsPopupShown(); });
    EXPECT_TRUE(combo->IsPopupShown());
    EXPECT_EQ(combo->GetItemData(0), mark ? 0 : 1);
    if (const char* folder = std::getenv("QM_SCREENSHOT_DIR")) {
        qm::RunChildProcess({"import", "-window", "root", std::string(folder) + "/detection.png"},
                            "", 30s);
    }

    // Escape takes back the open list, and only the list: the sheet and its edits stay.
    PressKey("Escape");
    RunUntil([&] { return !combo->IsPopupShown(); });
    EXPECT_FALSE(combo->IsPopupShown());
    EXPECT_TRUE(sheet.IsShown());
    EXPECT_EQ(sheet.GetSettings().m_motionDetection != FALSE, mark == 0);
    // With the list closed, Escape is the sheet's Cancel.
    PressKey("Escape");
    RunUntil([&] { return !sheet.IsShown(); });
    EXPECT_FALSE(sheet.IsShown());
    EXPECT_EQ(m_doc.Records().Capture().m_motionDetection != FALSE, mark != 0);
}

} // namespace
