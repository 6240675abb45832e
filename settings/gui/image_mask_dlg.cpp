/*
 * Edits a 24-bit motion mask in a 320 × 240 window. Mouse presses and drags on the window go to
 * the dialog, which turns them into chains of brush squares that the window writes into the mask's
 * channels. Alongside the mask, the window keeps a per-pixel record of the channels a colour level
 * painted, which is used only to tint the plain mask view. The window shows either that view or
 * the capture window's current frame multiplied channel by channel by the mask. While the
 * calculate box is checked, painting is refused and each repaint replaces the mask with the
 * capture window's own mask.
 */
#include "settings/gui/image_mask_dlg.h"

#include "engine/capture_settings.h"
#include "engine/gui/capture_wnd.h"
#include "engine/manual_page.h"
#include "imaging/frame_conversion.h"
#include "imaging/image.h"
#include "platform/gui/xrc_resources.h"

#include <algorithm>
#include <cstdlib>
#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/dcbuffer.h>
#include <wx/dcclient.h>
#include <wx/image.h>
#include <wx/radiobut.h>
#include <wx/xrc/xmlres.h>

namespace {

constexpr int kMaskDepth = 24;
constexpr int kLevelBands = 8;
constexpr BYTE kFull = 255;
constexpr int kCursorSide = 32;
// This is channel bits 1, 2 and 4 together, meaning grey: a stroke with it changes all three
// channels.
constexpr int kAllChannels = 7;

struct LevelBar {
    const char* name;
    int channels;
};
// The level bars and brush buttons are found by their resource names, each paired with the channel
// set or brush id that a click on it selects.
constexpr LevelBar kLevelBars[] = {{"IDC_LEVEL_GREY", kAllChannels},
                                   {"IDC_LEVEL_RED", 1},
                                   {"IDC_LEVEL_GREEN", 2},
                                   {"IDC_LEVEL_BLUE", 4}};

struct BrushButton {
    const char* name;
    int brush;
};
constexpr BrushButton kBrushButtons[] = {{"IDC_BRUSH_158", CImageMaskDlg::IDC_BRUSH_4},
                                         {"IDC_BRUSH_155", CImageMaskDlg::IDC_BRUSH_10},
                                         {"IDC_BRUSH_156", CImageMaskDlg::IDC_BRUSH_20},
                                         {"IDC_BRUSH_157", CImageMaskDlg::IDC_BRUSH_32}};

// Takes one byte of a COLORREF: shifts 0, 8 and 16 give the bytes used as red, green and blue, so
// 0x00FF8040 yields 0x40, 0x80 and 0xFF.
BYTE Channel(COLORREF color, int shift) {
    return static_cast<BYTE>((color >> shift) & 0xFF);
}

// A square outline of the brush's size, its hot spot in the middle.
wxCursor MakeBrushCursor(int half) {
    wxImage image(kCursorSide, kCursorSide);
    // The colour 1, 2, 3 fills the whole image and is the transparent colour, so only the black
    // outline drawn below shows.
    image.SetMaskColour(1, 2, 3);
    image.SetRGB(wxRect(0, 0, kCursorSide, kCursorSide), 1, 2, 3);
    // The outline is clamped to the 32-pixel image and centred: half 2 gives side 4 starting at
    // 14, and half 16 fills the whole image.
    const int side = std::min(2 * half, kCursorSide);
    const int start = (kCursorSide - side) / 2;
    for (int k = 0; k < side; ++k) {
        for (auto [x, y] : {std::pair{start + k, start}, std::pair{start + k, start + side - 1},
                            std::pair{start, start + k}, std::pair{start + side - 1, start + k}}) {
            image.SetRGB(x, y, 0, 0, 0);
        }
    }
    image.SetOption(wxIMAGE_OPTION_CUR_HOTSPOT_X, kCursorSide / 2);
    image.SetOption(wxIMAGE_OPTION_CUR_HOTSPOT_Y, kCursorSide / 2);
    return wxCursor(image);
}

} // namespace

CMaskWnd::CMaskWnd(CImageMaskDlg* dialog, wxWindow* parent)
    : wxWindow(parent, wxID_ANY, wxDefaultPosition, wxSize(kWidth, kHeight)), m_dialog(dialog) {
    // This background style is the one the wxAutoBufferedPaintDC in OnPaint expects, since that
    // handler paints the whole background itself.
    SetBackgroundStyle(wxBG_STYLE_PAINT);
    Bind(wxEVT_PAINT, &CMaskWnd::OnPaint, this);
    for (auto type : {wxEVT_LEFT_DOWN, wxEVT_RIGHT_DOWN, wxEVT_MOTION}) {
        // Mouse input goes straight to the dialog, which holds the brush and the drag state.
        Bind(type, &CImageMaskDlg::OnMaskMouse, dialog);
    }
}

void CMaskWnd::SetMask(std::unique_ptr<CImage> mask) {
    // An invalid mask is kept as it is. A valid mask that cannot be converted to 24 bits is
    // dropped, which leaves the window with no mask.
    if (mask && mask->IsValid() && mask->GetDepth() != kMaskDepth &&
        !mask->ConvertDepth(kMaskDepth)) {
        mask.reset();
    }
    m_mask = std::move(mask);
    ForgetColourStrokes();
    Refresh(false);
}

void CMaskWnd::ForgetColourStrokes() {
    // The record holds one zero byte per mask pixel, and it is empty when there is no valid mask.
    m_colourPainted.assign(m_mask && m_mask->IsValid()
                               ? static_cast<std::size_t>(m_mask->GetWidth()) *
                                     static_cast<std::size_t>(m_mask->GetHeight())
                               : 0,
                           0);
}

void CMaskWnd::PaintRect(const wxRect& rect, bool paint) {
    // While the camera calculates the mask, each repaint replaces the mask, so strokes are
    // refused.
    if (!m_mask || !m_mask->IsValid() || m_dialog->IsCalculating()) {
        return;
    }
    const int width = m_mask->GetWidth();
    const int height = m_mask->GetHeight();
    // Window pixels scale to the mask's own size; a 320 × 240 mask maps one to one.
    const int left = rect.x * width / kWidth;
    // For example, with a 640 × 480 mask, a window rectangle from x 100 of width 20 covers mask
    // columns 200 to 239.
    const int right = (rect.x + rect.width) * width / kWidth;
    const int top = rect.y * height / kHeight;
    const int bottom = (rect.y + rect.height) * height / kHeight;
    const BYTE brush[3] = {Channel(m_brushColor, 0), Channel(m_brushColor, 8),
                           Channel(m_brushColor, 16)};
    // A colour stroke adds its channels to the pixel's record. A grey stroke or any erase removes
    // the stroke's channels, and grey covers all three.
    const bool colourLevel = paint && m_channels != kAllChannels;
    for (int y = std::max(0, top); y < std::min(bottom, height); ++y) {
        const int row = height - 1 - y; // the bitmap counts rows from the bottom
        for (int x = std::max(0, left); x < std::min(right, width); ++x) {
            BYTE& painted = m_colourPainted[static_cast<std::size_t>(y * width + x)];
            painted = colourLevel ? static_cast<BYTE>(painted | m_channels)
                                  : static_cast<BYTE>(painted & ~m_channels);
            BYTE rgb[3];
            m_mask->GetPixelRGB(x, row, rgb[0], rgb[1], rgb[2]);
            for (int channel = 0; channel < 3; ++channel) {
                if (m_channels & (1 << channel)) {
                    // Only the stroke's channels change: painting writes the brush byte and
                    // erasing writes full weight, while the other channels keep their values.
                    rgb[channel] = paint ? brush[channel] : kFull;
                }
            }
            m_mask->SetPixelRGB(x, row, rgb[0], rgb[1], rgb[2]);
        }
    }
    // The window rectangle, not the scaled one, is repainted, because the paint handler draws in
    // window pixels.
    RefreshRect(rect, false);
}

void CMaskWnd::ResetMask() {
    if (!m_mask || !m_mask->IsValid()) {
        return;
    }
    for (int y = 0; y < m_mask->GetHeight(); ++y) {
        for (int x = 0; x < m_mask->GetWidth(); ++x) {
            m_mask->SetPixelRGB(x, y, kFull, kFull, kFull);
        }
    }
    ForgetColourStrokes();
    Refresh(false);
}

CImage CMaskWnd::ShownMask() const {
    CImage shown(*m_mask);
    const int width = shown.GetWidth();
    const int height = shown.GetHeight();
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            const BYTE painted = m_colourPainted[static_cast<std::size_t>(y * width + x)];
            if (!painted) {
                continue;
            }
            const int row = height - 1 - y;
            BYTE rgb[3];
            shown.GetPixelRGB(x, row, rgb[0], rgb[1], rgb[2]);
            for (int channel = 0; channel < 3; ++channel) {
                if (!(painted & (1 << channel))) {
                    // For example, full red painted on white leaves 255, 255, 255 with record bit
                    // 1; green and blue are halved, so the pixel shows as 255, 127, 127.
                    rgb[channel] /= 2;
                }
            }
            shown.SetPixelRGB(x, row, rgb[0], rgb[1], rgb[2]);
        }
    }
    return shown;
}

void CMaskWnd::FollowCalculatedMask() {
    CCaptureWnd* capture = m_dialog->GetSettings()->m_pCaptureWnd;
    // Without a capture window or a capture mask, the edited mask stays as it is.
    if (!m_dialog->IsCalculating() || !capture || !capture->GetMaskImage()) {
        return;
    }
    // The calculated mask is scaled to the size of the mask being edited, so the edited mask keeps
    // its size.
    m_mask = ResampleImage(std::make_unique<CImage>(*capture->GetMaskImage()), m_mask->GetWidth(),
                           m_mask->GetHeight());
    if (m_mask->GetDepth() != kMaskDepth) {
        m_mask->ConvertDepth(kMaskDepth);
    }
    ForgetColourStrokes();
}

void CMaskWnd::OnPaint(wxPaintEvent&) {
    wxAutoBufferedPaintDC dc(this);
    dc.SetBackground(*wxBLACK_BRUSH);
    dc.Clear();
    if (!m_mask || !m_mask->IsValid()) {
        return;
    }
    // This runs inside the paint, so the view picks up the calculated mask on every repaint.
    FollowCalculatedMask();
    const int width = m_mask->GetWidth();
    const int height = m_mask->GetHeight();
    const wxSize client = GetClientSize();
    CCaptureWnd* capture = m_dialog->GetSettings()->m_pCaptureWnd;
    if (capture) {
        capture->SetNotifyWnd(this);
    }
    if (!m_dialog->ShowsImageAndMask()) {
        ShownMask().Stretch(&dc, 0, 0, client.x, client.y, 0, 0, width, height);
        return;
    }
    CImage product;
    if (!product.Create(width, height, m_mask->GetDepth(), 0)) {
        return;
    }
    const CImage* frame = capture ? capture->GetCurrentImage() : nullptr;
    const bool haveFrame = frame && frame->IsValid() && frame->GetWidth() > 0;
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            BYTE frameRgb[3] = {0, 0, 0};
            if (haveFrame) {
                // The frame is sampled at the position scaled to its own size. Without a frame,
                // every product pixel is black.
                frame->GetPixelRGB(x * frame->GetWidth() / width, y * frame->GetHeight() / height,
                                   frameRgb[0], frameRgb[1], frameRgb[2]);
            }
            BYTE maskRgb[3];
            m_mask->GetPixelRGB(x, y, maskRgb[0], maskRgb[1], maskRgb[2]);
            // Each channel is frame times mask over 255: frame 200 under mask 128 gives 200 * 128
            // / 255 = 100, and a white mask passes the frame through unchanged.
            product.SetPixelRGB(x, y, static_cast<BYTE>(frameRgb[0] * maskRgb[0] / kFull),
                                static_cast<BYTE>(frameRgb[1] * maskRgb[1] / kFull),
                                static_cast<BYTE>(frameRgb[2] * maskRgb[2] / kFull));
        }
    }
    product.Stretch(&dc, 0, 0, client.x, client.y, 0, 0, width, height);
}

CImageMaskDlg::CImageMaskDlg(wxWindow* parent, CCaptureSettings* settings,
                             std::unique_ptr<CImage> mask)
    : m_settings(settings) {
    qm::gui::EnsureXrcResourcesLoaded();
    wxXmlResource::Get()->LoadDialog(this, parent, "IDD_IMAGE_MASK");
    m_maskWnd = new CMaskWnd(this, this);
    // The mask window takes the place of the resource's unknown-control placeholder of that name.
    wxXmlResource::Get()->AttachUnknownControl("IDC_MASK_WINDOW", m_maskWnd, this);
    m_maskWnd->SetMask(std::move(mask));
    for (const BrushButton& button : kBrushButtons) {
        wxWindow* window = FindWindow(XRCID(button.name));
        const int brush = button.brush;
        window->Bind(wxEVT_PAINT,
                     [this, window, brush](wxPaintEvent&) { PaintBrushButton(window, brush); });
        window->Bind(wxEVT_LEFT_DOWN, [this, brush](wxMouseEvent&) { SelectBrush(brush); });
    }
    for (const LevelBar& bar : kLevelBars) {
        wxWindow* window = FindWindow(XRCID(bar.name));
        const int channels = bar.channels;
        window->Bind(wxEVT_PAINT,
                     [this, window, channels](wxPaintEvent&) { PaintLevelBar(window, channels); });
        window->Bind(wxEVT_LEFT_DOWN, [this, window, channels](wxMouseEvent& event) {
            ChooseLevel(channels, event.GetY(), window->GetClientSize().y);
        });
    }
    Bind(wxEVT_CHECKBOX, &CImageMaskDlg::OnCalculate, this, XRCID("IDC_CALCULATE"));
    Bind(wxEVT_BUTTON, &CImageMaskDlg::OnDeleteMask, this, XRCID("IDC_DELETE_MASK"));
    Bind(
        wxEVT_BUTTON, [](wxCommandEvent&) { OpenManualPage(ManualPage::kImageMask); }, wxID_HELP);
    // Any radio change is a view change, so the mask window repaints in the chosen view.
    Bind(wxEVT_RADIOBUTTON, [this](wxCommandEvent&) { m_maskWnd->Refresh(false); });
    // OnInitDialog is called here directly, after the controls are bound, and Fit then sizes the
    // dialog around them.
    OnInitDialog();
    Fit();
}

std::unique_ptr<CImage> CImageMaskDlg::MakeWorkingMask(const CImage* cameraMask) {
    if (cameraMask && cameraMask->IsValid()) {
        return std::make_unique<CImage>(*cameraMask);
    }
    // Without a usable camera mask, a white mask of the window's size gives full weight
    // everywhere. If Create fails, the empty image is returned as it is.
    auto mask = std::make_unique<CImage>();
    if (mask->Create(CMaskWnd::kWidth, CMaskWnd::kHeight, kMaskDepth, 0)) {
        for (int y = 0; y < CMaskWnd::kHeight; ++y) {
            for (int x = 0; x < CMaskWnd::kWidth; ++x) {
                mask->SetPixelRGB(x, y, kFull, kFull, kFull);
            }
        }
    }
    return mask;
}

bool CImageMaskDlg::OnInitDialog() {
    m_maskWnd->SetMinSize(wxSize(CMaskWnd::kWidth, CMaskWnd::kHeight));
    // The dialog opens with the largest brush and the image-and-mask view.
    SelectBrush(IDC_BRUSH_32);
    static_cast<wxRadioButton*>(FindWindow(XRCID("IDC_VIEW_IMAGE_AND_MASK")))->SetValue(true);
    return true;
}

bool CImageMaskDlg::IsCalculating() const {
    auto* check = static_cast<wxCheckBox*>(FindWindow(XRCID("IDC_CALCULATE")));
    return check && check->GetValue();
}

bool CImageMaskDlg::ShowsImageAndMask() const {
    auto* radio = static_cast<wxRadioButton*>(FindWindow(XRCID("IDC_VIEW_IMAGE_AND_MASK")));
    return radio && radio->GetValue();
}

int CImageMaskDlg::GetBrushHalf(int brush) {
    switch (brush) {
    case IDC_BRUSH_4:
        return 2;
    case IDC_BRUSH_10:
        return 5;
    case IDC_BRUSH_20:
        return 10;
    // Any id not listed, IDC_BRUSH_32 included, gives half 16, which is a 32-pixel square.
    default:
        return 16;
    }
}

void CImageMaskDlg::SelectBrush(int brush) {
    m_brush = brush;
    // The cursor is the outline of the brush's square, so the pointer shows the area a click will
    // cover.
    m_maskWnd->SetCursor(MakeBrushCursor(GetBrushHalf(brush)));
}

void CImageMaskDlg::ChooseLevel(int channels, int y, int barHeight) {
    int band = kLevelBands;
    // The band is the first eighth of the bar whose lower edge lies below y, and a click past the
    // bar falls in the last band. For example, a bar 80 high clicked at y 25 gives band 3 and
    // level 2 * 255 / 7 = 72.
    for (int n = 1; n <= kLevelBands; ++n) {
        if (y < barHeight * n / kLevelBands) {
            band = n;
            break;
        }
    }
    const COLORREF level = static_cast<COLORREF>((band - 1) * kFull / (kLevelBands - 1));
    m_maskWnd->m_channels = channels;
    // The level goes into the byte of each channel in the set; grey, multiplied by 0x010101, fills
    // all three bytes.
    switch (channels) {
    case 1:
        m_maskWnd->m_brushColor = level;
        break;
    case 2:
        m_maskWnd->m_brushColor = level << 8;
        break;
    case 4:
        m_maskWnd->m_brushColor = level << 16;
        break;
    default:
        m_maskWnd->m_brushColor = level * 0x010101;
    }
    // Repainting the dialog redraws the brush buttons, which show the brush colour.
    Refresh(false);
}

void CImageMaskDlg::OnMaskMouse(wxMouseEvent& event) {
    const wxPoint at = event.GetPosition();
    const int half = GetBrushHalf(m_brush);
    const wxSize size = m_maskWnd->GetClientSize();
    const bool inside = at.x >= 0 && at.y >= 0 && at.x < size.x && at.y < size.y;
    if (event.GetEventType() == wxEVT_LEFT_DOWN) {
        // A press paints one square at once and starts a drag for that button.
        PaintBrushLine(at, at, half, true);
        m_painting = TRUE;
    } else if (event.GetEventType() == wxEVT_RIGHT_DOWN) {
        PaintBrushLine(at, at, half, false);
        m_erasing = TRUE;
    } else {
        // A move with the button up ends that drag, so a release outside the window still ends it
        // at the next move.
        if (!event.LeftIsDown()) {
            m_painting = FALSE;
        }
        if (!event.RightIsDown()) {
            m_erasing = FALSE;
        }
        // Outside the window nothing is painted, but the last point still follows the pointer. On
        // re-entry, the line runs from the last outside point and is clipped to the mask.
        if (inside && m_erasing) {
            PaintBrushLine(m_lastBrushPoint, at, half, false);
        }
        if (inside && m_painting) {
            PaintBrushLine(m_lastBrushPoint, at, half, true);
        }
    }
    m_lastBrushPoint = at;
    event.Skip();
}

// The mouse reports a fast drag in jumps: the brush goes the whole way between two reports, in
// steps no longer than half its side, so that its squares join into one stroke.
void CImageMaskDlg::PaintBrushLine(const wxPoint& from, const wxPoint& to, int half, bool paint) {
    const int dx = to.x - from.x;
    const int dy = to.y - from.y;
    // Steps is the longest axis distance divided by half, rounded up, and never less than one. For
    // example, half 5 from (0, 0) to (23, 4) takes 5 steps, painting 10 × 10 squares centred at
    // (4, 0), (9, 1), (13, 2), (18, 3) and (23, 4); the start point, painted at the previous
    // report, is not painted again.
    const int steps =
        std::max(1, (std::max(std::abs(dx), std::abs(dy)) + half - 1) / std::max(1, half));
    for (int step = 1; step <= steps; ++step) {
        const wxPoint at(from.x + dx * step / steps, from.y + dy * step / steps);
        m_maskWnd->PaintRect(wxRect(at.x - half, at.y - half, 2 * half, 2 * half), paint);
    }
}

void CImageMaskDlg::OnCalculate(wxCommandEvent&) {
    const bool calculate = IsCalculating();
    if (calculate) {
        // Starting a calculation begins from a white mask. Stopping leaves the mask as it was last
        // followed, ready to edit.
        m_maskWnd->ResetMask();
    }
    if (m_settings && m_settings->m_pCaptureWnd) {
        // The capture window is told whether to learn its mask, following the checkbox.
        m_settings->m_pCaptureWnd->SetLearnMask(calculate ? TRUE : FALSE);
    }
}

void CImageMaskDlg::OnDeleteMask(wxCommandEvent&) {
    m_maskWnd->ResetMask();
}

void CImageMaskDlg::PaintBrushButton(wxWindow* button, int brush) {
    wxPaintDC dc(button);
    const wxSize client = button->GetClientSize();
    const COLORREF color = m_maskWnd->m_brushColor;
    if (brush == m_brush) {
        dc.SetPen(*wxBLACK_PEN);
        dc.SetBrush(*wxTRANSPARENT_BRUSH);
        dc.DrawRectangle(wxPoint(0, 0), client);
    }
    // The square is the brush's true size, centred: half 10 gives a 20-pixel square.
    const int side = 2 * GetBrushHalf(brush);
    dc.SetPen(*wxTRANSPARENT_PEN);
    dc.SetBrush(wxBrush(wxColour(Channel(color, 0), Channel(color, 8), Channel(color, 16))));
    dc.DrawRectangle((client.x - side) / 2, (client.y - side) / 2, side, side);
}

void CImageMaskDlg::PaintLevelBar(wxWindow* bar, int channels) {
    wxPaintDC dc(bar);
    const wxSize client = bar->GetClientSize();
    dc.SetPen(*wxTRANSPARENT_PEN);
    for (int band = 0; band < kLevelBands; ++band) {
        // There are eight bands from top to bottom, at levels 0, 36, 72 and so on up to 255, each
        // in the bar's channels only, matching the levels ChooseLevel picks.
        const BYTE level = static_cast<BYTE>(band * kFull / (kLevelBands - 1));
        dc.SetBrush(wxBrush(wxColour(channels & 1 ? level : 0, channels & 2 ? level : 0,
                                     channels & 4 ? level : 0)));
        const int top = client.y * band / kLevelBands;
        const int bottom = client.y * (band + 1) / kLevelBands;
        dc.DrawRectangle(0, top, client.x, bottom - top);
    }
}
