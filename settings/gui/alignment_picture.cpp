/*
 * Draws an alignment button's picture on the button face: a two-pixel highlight frame when the
 * alignment is current, then black lines every kLineStep pixels inside the inset area, every
 * second one shortened.
 */
#include "settings/gui/alignment_picture.h"

#include <wx/dcmemory.h>
#include <wx/settings.h>

namespace {

constexpr int kInset = 3;
constexpr int kLineStep = 3;
// Every other line is this much shorter, so that its end shows the alignment.
constexpr int kShortening = 6;

} // namespace

wxBitmap MakeAlignmentPicture(int alignment, bool current, const wxSize& size) {
    wxBitmap picture(size, 24);
    wxMemoryDC dc(picture);
    dc.SetBackground(wxBrush(wxSystemSettings::GetColour(wxSYS_COLOUR_BTNFACE)));
    dc.Clear();
    wxRect area(wxPoint(0, 0), size);
    if (current) {
        dc.SetPen(wxPen(wxSystemSettings::GetColour(wxSYS_COLOUR_HIGHLIGHT), 2));
        dc.SetBrush(*wxTRANSPARENT_BRUSH);
        dc.DrawRectangle(area.Deflate(1));
    }
    area.Deflate(kInset + 1);
    dc.SetPen(*wxBLACK_PEN);
    int line = 0;
    for (int y = area.GetTop(); y <= area.GetBottom(); y += kLineStep, ++line) {
        int left = area.GetLeft();
        int right = area.GetRight();
        if (line % 2 == 1) {
            if (alignment == 0) {
                right -= kShortening;
            } else if (alignment == 2) {
                left += kShortening;
            } else {
                left += kShortening / 2;
                right -= kShortening / 2;
            }
        }
        // DrawLine leaves out its end point, so right + 1 makes the line reach the area's right
        // edge.
        dc.DrawLine(left, y, right + 1, y);
    }
    dc.SelectObject(wxNullBitmap);
    return picture;
}
