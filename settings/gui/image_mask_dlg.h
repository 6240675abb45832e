#pragma once

#include "platform/win_types.h"

#include <memory>
#include <vector>
#include <wx/dialog.h>
#include <wx/window.h>

class CImage;
class CImageMaskDlg;
struct CCaptureSettings;

// Shows the mask being edited (or the live picture weighted by it) at 320 × 240 and paints into
// it. Window row y is mask row y counted from the top; a mask of another size is reached by
// scaling window positions to it.
class CMaskWnd : public wxWindow {
public:
    static constexpr int kWidth = 320;
    static constexpr int kHeight = 240;

    CMaskWnd(CImageMaskDlg* dialog, wxWindow* parent);

    // Takes the mask to edit; one of another depth is converted to 24 bits.
    void SetMask(std::unique_ptr<CImage> mask);
    CImage* GetMask() const { return m_mask.get(); }
    std::unique_ptr<CImage> TakeMask() { return std::move(m_mask); }

    // Paints (or with paint false erases to white) the channels of the channel set in the
    // rectangle of window pixels, right and bottom edges excluded.
    void PaintRect(const wxRect& rect, bool paint);
    // Every pixel white.
    void ResetMask();
    // The mask (there must be one) as the "Mask" view shows it: where a red, green or blue level
    // was painted, the channels it did not paint are shown at half their weight, so that the stroke
    // shows in its column's colour even where it left the weights as they were (full red on white).
    CImage ShownMask() const;

    int m_channels = 7; // 1 red, 2 green, 4 blue
    COLORREF m_brushColor = 0;

private:
    void OnPaint(wxPaintEvent& event);
    void FollowCalculatedMask();
    void ForgetColourStrokes();

    CImageMaskDlg* m_dialog;
    std::unique_ptr<CImage> m_mask;
    // For each mask pixel (rows from the top), the channels a colour level painted last; grey
    // levels, erasing and a new mask clear them.
    std::vector<BYTE> m_colourPainted;
};

// "Image Mask": paints the camera's motion mask with square brushes in eight levels of grey or
// of one colour, erases with the right button, and can let the camera window calculate a mask
// from the motion it sees.
class CImageMaskDlg : public wxDialog {
public:
    static constexpr int IDC_BRUSH_4 = 158;
    static constexpr int IDC_BRUSH_10 = 155;
    static constexpr int IDC_BRUSH_20 = 156;
    static constexpr int IDC_BRUSH_32 = 157;

    CImageMaskDlg(wxWindow* parent, CCaptureSettings* settings, std::unique_ptr<CImage> mask);

    // A copy of the camera's mask, or a white 24-bit one of 320 × 240 when it has none.
    static std::unique_ptr<CImage> MakeWorkingMask(const CImage* cameraMask);

    bool OnInitDialog();
    // The edited mask; the mask window no longer has it.
    std::unique_ptr<CImage> TakeMask() { return m_maskWnd->TakeMask(); }
    CMaskWnd* GetMaskWnd() const { return m_maskWnd; }
    CCaptureSettings* GetSettings() const { return m_settings; }

    bool IsCalculating() const;
    bool ShowsImageAndMask() const;
    int GetSelectedBrush() const { return m_brush; }
    void SelectBrush(int brush);
    // The level bar with the channel set, clicked at y (bar client coordinates).
    void ChooseLevel(int channels, int y, int barHeight);
    // Half the side of a brush's square.
    static int GetBrushHalf(int brush);

    // Mouse in mask-window coordinates, as the window reports it.
    void OnMaskMouse(wxMouseEvent& event);

private:
    void PaintBrushLine(const wxPoint& from, const wxPoint& to, int half, bool paint);
    void OnCalculate(wxCommandEvent& event);
    void OnDeleteMask(wxCommandEvent& event);
    void PaintBrushButton(wxWindow* button, int brush);
    void PaintLevelBar(wxWindow* bar, int channels);

    BOOL m_erasing = FALSE;
    BOOL m_painting = FALSE;
    // Where the brush was at the last mouse report of a drag.
    wxPoint m_lastBrushPoint;
    int m_brush = IDC_BRUSH_32;
    CCaptureSettings* m_settings;
    CMaskWnd* m_maskWnd = nullptr;
};
