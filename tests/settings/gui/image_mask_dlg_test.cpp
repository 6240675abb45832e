/*
 * Drives the mask-painting dialog and the check-item combo through synthetic mouse, key and
 * command events, then reads back pixels and item data to check the results. Each mask test opens
 * a dialog on the fixture's capture settings with a working mask, or with a bitmap loaded from
 * disk, and paints it through the dialog's mask window. ChooseLevel picks the channels and the
 * level band before a click. The dialog reads the mask pixels while the test keeps painting, so
 * each check sees every stroke made so far. The combo test counts the user messages that its
 * parent panel receives.
 */
#include "engine/capture_settings.h"
#include "imaging/image.h"
#include "platform/gui/message_event.h"
#include "platform/window_messages.h"
#include "settings/gui/check_item_combo.h"
#include "settings/gui/image_mask_dlg.h"
#include "support/image_pixels.h"
#include "support/temp_dir.h"

#include <array>
#include <cstdlib>
#include <gtest/gtest.h>
#include <wx/checkbox.h>
#include <wx/frame.h>
#include <wx/xrc/xmlres.h>

namespace {

using qm::test::PixelFromTop;

// Builds a bare mouse event at window coordinates (x, y) and sends it through the window's own
// handler, so the dialog's bound handlers run without a real pointer or a shown window.
void Click(wxWindow* window, wxEventType type, int x, int y) {
    wxMouseEvent mouse(type);
    mouse.m_x = x;
    mouse.m_y = y;
    mouse.SetEventObject(window);
    window->GetEventHandler()->ProcessEvent(mouse);
}

class ImageMask : public ::testing::Test {
protected:
    // The dialog takes ownership of the mask and keeps a pointer to m_settings, so the fixture
    // must outlive every dialog it opens.
    std::unique_ptr<CImageMaskDlg> Open(std::unique_ptr<CImage> mask) {
        return std::make_unique<CImageMaskDlg>(nullptr, &m_settings, std::move(mask));
    }
    CCaptureSettings m_settings;
};

TEST_F(ImageMask, TheDefaultBrushBlackensItsSquareAndTheRightButtonRestoresIt) {
    // With no source image, MakeWorkingMask gives a 320 × 240 mask, and window and mask
    // coordinates match one to one.
    auto dialog = Open(CImageMaskDlg::MakeWorkingMask(nullptr));
    const CImage& mask = *dialog->GetMaskWnd()->GetMask();
    ASSERT_EQ(mask.GetWidth(), 320);
    ASSERT_EQ(mask.GetHeight(), 240);
    Click(dialog->GetMaskWnd(), wxEVT_LEFT_DOWN, 100, 50);
    // A click at (100, 50) paints a 32 × 32 square from (84, 34) to (115, 65). Each probe one
    // pixel outside an edge, such as (83, 50) or (100, 66), must stay white.
    for (auto [x, y, black] :
         {std::tuple{84, 34, true}, std::tuple{115, 65, true}, std::tuple{83, 50, false},
          std::tuple{116, 50, false}, std::tuple{100, 33, false}, std::tuple{100, 66, false}}) {
        const int expected = black ? 0 : 255;
        EXPECT_EQ(PixelFromTop(mask, x, y), (std::array<int, 3>{expected, expected, expected}))
            << x << "," << y;
    }
    Click(dialog->GetMaskWnd(), wxEVT_RIGHT_DOWN, 100, 50);
    EXPECT_EQ(PixelFromTop(mask, 100, 50), (std::array<int, 3>{255, 255, 255}));
}

// A fast drag reaches the window as a few far-apart reports: the brush paints the whole way
// between them, and the right button erases the same way.
TEST_F(ImageMask, ADraggedBrushPaintsOneStrokeWithoutGaps) {
    auto dialog = Open(CImageMaskDlg::MakeWorkingMask(nullptr));
    const CImage& mask = *dialog->GetMaskWnd()->GetMask();
    // Sends one button-down and then only motion events, with the button flag set on each, so
    // every painted pixel between two reports must come from the window's joining of successive
    // points.
    auto drag = [&](wxEventType down, bool left, std::initializer_list<wxPoint> points) {
        auto point = points.begin();
        Click(dialog->GetMaskWnd(), down, point->x, point->y);
        for (++point; point != points.end(); ++point) {
            wxMouseEvent move(wxEVT_MOTION);
            move.m_x = point->x;
            move.m_y = point->y;
            move.m_leftDown = left;
            move.m_rightDown = !left;
            dialog->GetMaskWnd()->GetEventHandler()->ProcessEvent(move);
        }
    };
    drag(wxEVT_LEFT_DOWN, true, {{20, 120}, {180, 120}, {300, 200}});
    for (int x = 20; x <= 180; ++x) {
        ASSERT_EQ(PixelFromTop(mask, x, 120), (std::array<int, 3>{0, 0, 0})) << x;
    }
    for (int x = 180; x <= 300; ++x) {
        // Integer interpolation of the second leg, from (180, 120) to (300, 200). For example, x =
        // 240 gives 120 + 60 * 80 / 120 = 160.
        const int y = 120 + (x - 180) * 80 / 120;
        ASSERT_EQ(PixelFromTop(mask, x, y), (std::array<int, 3>{0, 0, 0})) << x << "," << y;
    }
    drag(wxEVT_RIGHT_DOWN, false, {{20, 120}, {180, 120}});
    for (int x = 20; x <= 180; ++x) {
        ASSERT_EQ(PixelFromTop(mask, x, 120), (std::array<int, 3>{255, 255, 255})) << x;
    }
}

TEST_F(ImageMask, TheRedTopBandZeroesRedOnlyAndLevelsRunFromBlackToFull) {
    auto dialog = Open(CImageMaskDlg::MakeWorkingMask(nullptr));
    // Channel set 1 with the top band (y = 0 of a 240-high bar) gives a level of 0 on red alone.
    // The painted pixel therefore reads {0, 255, 255}, and green and blue keep their white
    // weights.
    dialog->ChooseLevel(1, 0, 240);
    Click(dialog->GetMaskWnd(), wxEVT_LEFT_DOWN, 10, 10);
    EXPECT_EQ(PixelFromTop(*dialog->GetMaskWnd()->GetMask(), 10, 10),
              (std::array<int, 3>{0, 255, 255}));
    dialog->ChooseLevel(7, 239, 240);
    // All three channels at the bottom band give a brush of full white in the low 24 bits.
    EXPECT_EQ(dialog->GetMaskWnd()->m_brushColor, 0xFFFFFFu & 0xFFFFFF);
    dialog->ChooseLevel(4, 30, 240);
    // Band y = 30 with channel set 4 expects level 36 placed in bits 16–23 of the brush colour,
    // with the other bytes zero.
    EXPECT_EQ(dialog->GetMaskWnd()->m_brushColor, 36u << 16);
}

// A red, green or blue level leaves the other channels' weights, so full red on a white mask
// changes no weight: the "Mask" view shows each colour stroke in its column's colour all the
// same, until it is erased or painted over with a grey level.
TEST_F(ImageMask, ColourStrokesShowOnAWhiteMaskUntilErasedOrPaintedGrey) {
    auto dialog = Open(CImageMaskDlg::MakeWorkingMask(nullptr));
    CMaskWnd& window = *dialog->GetMaskWnd();
    const struct {
        int channels;
        int barY; // 239: the bottom band (255), 130: the fifth (145), 0: the top (0)
        int x;
        std::array<int, 3> weights;
        std::array<int, 3> shown;
    } strokes[] = {
        {1, 239, 40, {255, 255, 255}, {255, 127, 127}},
        {2, 130, 120, {255, 145, 255}, {127, 145, 127}},
        {4, 0, 200, {255, 255, 0}, {127, 127, 0}},
    };
    for (const auto& stroke : strokes) {
        dialog->ChooseLevel(stroke.channels, stroke.barY, 240);
        Click(&window, wxEVT_LEFT_DOWN, stroke.x, 100);
        EXPECT_EQ(PixelFromTop(*window.GetMask(), stroke.x, 100), stroke.weights)
            << stroke.channels;
        EXPECT_EQ(PixelFromTop(window.ShownMask(), stroke.x, 100), stroke.shown) << stroke.channels;
    }
    // Column 280 was never painted, so the shown mask there must stay plain white; the tint is
    // limited to the stroke columns.
    EXPECT_EQ(PixelFromTop(window.ShownMask(), 280, 100), (std::array<int, 3>{255, 255, 255}));

    // Right-button erasing restores white whatever level is chosen, so the red stroke at x = 40
    // stops showing.
    dialog->ChooseLevel(1, 239, 240);
    Click(&window, wxEVT_RIGHT_DOWN, 40, 100);
    EXPECT_EQ(PixelFromTop(window.ShownMask(), 40, 100), (std::array<int, 3>{255, 255, 255}));
    // A full-white grey level painted over the green stroke at x = 120 clears its tint in the
    // shown mask.
    dialog->ChooseLevel(7, 239, 240);
    Click(&window, wxEVT_LEFT_DOWN, 120, 100);
    EXPECT_EQ(PixelFromTop(window.ShownMask(), 120, 100), (std::array<int, 3>{255, 255, 255}));
    dialog->ChooseLevel(4, 0, 240);
    Click(&window, wxEVT_LEFT_DOWN, 40, 100);
    // Pressing the delete-mask button must also clear a coloured stroke just painted at x = 40
    // from the shown view.
    wxCommandEvent reset(wxEVT_BUTTON, XRCID("IDC_DELETE_MASK"));
    dialog->GetEventHandler()->ProcessEvent(reset);
    EXPECT_EQ(PixelFromTop(window.ShownMask(), 40, 100), (std::array<int, 3>{255, 255, 255}));
}

TEST_F(ImageMask, CalculatingResetsTheMaskAndIgnoresClicks) {
    auto dialog = Open(CImageMaskDlg::MakeWorkingMask(nullptr));
    Click(dialog->GetMaskWnd(), wxEVT_LEFT_DOWN, 100, 50);
    auto* calculate = static_cast<wxCheckBox*>(dialog->FindWindow(XRCID("IDC_CALCULATE")));
    calculate->SetValue(true);
    wxCommandEvent check(wxEVT_CHECKBOX, calculate->GetId());
    check.SetEventObject(calculate);
    check.SetInt(1);
    // Checking "calculate" is delivered as a checkbox event with SetInt(1), as a user click would
    // send it. The earlier black square at (100, 50) must be gone, and later clicks must paint
    // nothing.
    calculate->GetEventHandler()->ProcessEvent(check);
    const CImage& mask = *dialog->GetMaskWnd()->GetMask();
    EXPECT_EQ(PixelFromTop(mask, 100, 50), (std::array<int, 3>{255, 255, 255}));
    Click(dialog->GetMaskWnd(), wxEVT_LEFT_DOWN, 100, 50);
    EXPECT_EQ(PixelFromTop(mask, 100, 50), (std::array<int, 3>{255, 255, 255}));
}

TEST_F(ImageMask, ALargerMaskIsPaintedAtItsOwnScaleAndAnEightBitOneAsTwentyFourBits) {
    qm::test::TempDir folder;
    const std::string large = (folder.Path() / "large.bmp").string();
    const std::string grey = (folder.Path() / "grey.bmp").string();
    // The bitmaps are made with ImageMagick's convert through std::system, so the test needs that
    // tool on the PATH and fails its ASSERT without it.
    ASSERT_EQ(std::system(("convert -size 640x480 xc:white -type TrueColor BMP3:" + large).c_str()),
              0);
    ASSERT_EQ(std::system(
                  ("convert -size 320x240 xc:white -type Palette -colors 2 BMP3:" + grey).c_str()),
              0);

    auto image = std::make_unique<CImage>();
    ASSERT_TRUE(image->Load(large));
    auto dialog = Open(std::move(image));
    Click(dialog->GetMaskWnd(), wxEVT_LEFT_DOWN, 100, 50);
    const CImage& mask = *dialog->GetMaskWnd()->GetMask();
    // The 32 × 32 window square becomes 64 × 64 from (168, 68): (200, 100) is its centre.
    EXPECT_EQ(PixelFromTop(mask, 168, 68)[0], 0);
    EXPECT_EQ(PixelFromTop(mask, 231, 131)[0], 0);
    EXPECT_EQ(PixelFromTop(mask, 232, 100)[0], 255);
    EXPECT_EQ(PixelFromTop(mask, 167, 100)[0], 255);

    auto palette = std::make_unique<CImage>();
    ASSERT_TRUE(palette->Load(grey));
    // Guards the premise that the palette file really loaded at 8 bits or fewer, so the 24-bit
    // check below tests a conversion.
    ASSERT_LE(palette->GetDepth(), 8);
    auto second = Open(std::move(palette));
    EXPECT_EQ(second->GetMaskWnd()->GetMask()->GetDepth(), 24);
    Click(second->GetMaskWnd(), wxEVT_LEFT_DOWN, 100, 50);
    EXPECT_EQ(PixelFromTop(*second->GetMaskWnd()->GetMask(), 100, 50),
              (std::array<int, 3>{0, 0, 0}));
}

// Counts the check-item messages reaching the window that holds the combo.
class MessageCounter : public wxPanel {
public:
    // Counts only UM_CHECKITEMCHANGED and records its wParam. Other user messages reaching the
    // panel are ignored.
    explicit MessageCounter(wxWindow* parent) : wxPanel(parent) {
        Bind(qm::gui::qmEVT_USER_MESSAGE, [this](qm::gui::MessageEvent& event) {
            if (event.GetMessage() == UM_CHECKITEMCHANGED) {
                ++m_count;
                m_lastWParam = event.GetWParam();
            }
        });
    }
    int m_count = 0;
    // Starts at 99, outside 0 and 1, so a message that never arrives cannot pass for the expected
    // wParam.
    WPARAM m_lastWParam = 99;
};

TEST(CheckItemCombo, ABoxClickAndSpaceToggleOnceEachAndTellTheHolder) {
    wxFrame frame(nullptr, wxID_ANY, "combo");
    auto* holder = new MessageCounter(&frame);
    auto* combo = new CCheckItemCombo(holder, wxID_ANY);
    combo->SetSize(200, 28);
    combo->AddString("Enable Motion Detection", 1);
    combo->AddString("Enable Motion Inactivity Detection", 0);
    combo->SetSelection(0);
    // A click at (5, 5) in the left of the combo toggles item 0 from 1 to 0 without opening the
    // popup. The wParam that follows matches the new value 0.
    Click(combo, wxEVT_LEFT_DOWN, 5, 5);
    EXPECT_EQ(combo->GetItemData(0), 0);
    EXPECT_EQ(holder->m_count, 1);
    EXPECT_EQ(holder->m_lastWParam, 0u);
    EXPECT_FALSE(combo->IsPopupShown());
    wxKeyEvent space(wxEVT_KEY_DOWN);
    space.m_keyCode = WXK_SPACE;
    space.SetEventObject(combo);
    // Space toggles the selected item back to 1, one message per toggle. Item 1 keeps 0, so only
    // the selected item changes.
    combo->GetEventHandler()->ProcessEvent(space);
    EXPECT_EQ(combo->GetItemData(0), 1);
    EXPECT_EQ(holder->m_count, 2);
    EXPECT_EQ(holder->m_lastWParam, 1u);
    EXPECT_EQ(combo->GetItemData(1), 0);
}

} // namespace
