/*
 * Draws a camera window's painted picture letterboxed into an area, taking the aspect ratio from
 * the current frame. lastAspect, kept by the caller between paints, decides when the bars are
 * erased.
 */
#include "settings/gui/source_preview.h"

#include "engine/gui/capture_wnd.h"
#include "imaging/image.h"

#include <wx/dc.h>
#include <wx/settings.h>

namespace {
constexpr int kAspectScale = 1000;
} // namespace

void DrawSourcePreview(wxDC& dc, wxSize area, CCaptureWnd* capture, int& lastAspect) {
    if (!capture) {
        dc.SetBackground(wxBrush(wxSystemSettings::GetColour(wxSYS_COLOUR_BTNFACE)));
        dc.Clear();
        return;
    }
    const CImage* frame = capture->GetCurrentImage();
    const CImage* shown = capture->GetPaintedImage();
    if (!frame || !shown || frame->GetWidth() <= 0 || frame->GetHeight() <= 0) {
        // The next picture erases the text.
        lastAspect = 0;
        capture->DrawStatusText(dc, area);
        return;
    }
    // Fixed point: a 640 by 480 frame gives 640000 / 480 = 1333.
    const int aspect = frame->GetWidth() * kAspectScale / frame->GetHeight();
    if (aspect != lastAspect) {
        lastAspect = aspect;
        dc.SetBackground(wxBrush(wxSystemSettings::GetColour(wxSYS_COLOUR_BTNFACE)));
        dc.Clear();
    }
    // A frame more than 1000 times taller than it is wide gives 0 here, which would divide by zero
    // below.
    if (aspect <= 0) {
        return;
    }
    // Full width is tried first. Aspect 1333 in a 300 by 300 area gives 300 by 225, drawn from y
    // 37.
    int width = area.x;
    int height = width * kAspectScale / aspect;
    if (height > area.y) {
        height = area.y;
        width = height * aspect / kAspectScale;
    }
    shown->Stretch(&dc, (area.x - width) / 2, (area.y - height) / 2, width, height, 0, 0,
                   shown->GetWidth(), shown->GetHeight());
}
