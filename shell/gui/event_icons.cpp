/*
 * Draws each event type's icon into a square bitmap filled with the mask colour, then adds it to
 * an image list with that colour as its mask. The drawing is done on a 16-unit grid and scaled to
 * the requested size. kDrawers maps event types to drawers by index, so the list's entries follow
 * that order; the null entry still adds a blank, fully masked icon.
 */
#include "shell/gui/event_icons.h"

#include "engine/image_entry.h"

#include <iterator>
#include <wx/bitmap.h>
#include <wx/dcmemory.h>
#include <wx/graphics.h>

namespace {

// The icons are laid out on a 16-pixel grid and scaled for other sizes.
constexpr int kGrid = 16;

// A dark frame with white holes every 3 units along the top and bottom (x = 3, 6, 9, 12), and a
// red dot in the middle.
void DrawRecording(wxDC& dc) {
    dc.SetPen(*wxBLACK_PEN);
    dc.SetBrush(wxBrush(wxColour(50, 50, 50)));
    dc.DrawRectangle(1, 2, 14, 12);
    dc.SetPen(*wxTRANSPARENT_PEN);
    dc.SetBrush(*wxWHITE_BRUSH);
    for (int x = 3; x < 14; x += 3) {
        dc.DrawRectangle(x, 3, 2, 2);
        dc.DrawRectangle(x, 11, 2, 2);
    }
    dc.SetBrush(wxBrush(wxColour(220, 30, 30)));
    dc.DrawEllipse(5, 5, 6, 6);
}

void DrawTrigger(wxDC& dc) {
    // Seven corners drawn as one filled polygon.
    const wxPoint bolt[] = {{9, 0}, {3, 9}, {7, 9}, {5, 15}, {13, 6}, {9, 6}, {12, 0}};
    dc.SetPen(wxPen(wxColour(130, 90, 0)));
    dc.SetBrush(wxBrush(wxColour(255, 205, 0)));
    dc.DrawPolygon(static_cast<int>(std::size(bolt)), bolt);
}

void DrawInactivity(wxDC& dc) {
    // A wide pen draws the large Z and a thin one the small Z above it to the right.
    dc.SetPen(wxPen(wxColour(40, 70, 170), 2));
    dc.DrawLine(2, 7, 9, 7);
    dc.DrawLine(9, 7, 2, 14);
    dc.DrawLine(2, 14, 9, 14);
    dc.SetPen(wxPen(wxColour(40, 70, 170), 1));
    dc.DrawLine(10, 1, 14, 1);
    dc.DrawLine(14, 1, 10, 5);
    dc.DrawLine(10, 5, 15, 5);
}

void DrawMotion(wxDC& dc) {
    dc.SetPen(wxPen(wxColour(100, 100, 100)));
    // Three grey speed lines to the left of the ball.
    dc.DrawLine(1, 5, 7, 5);
    dc.DrawLine(0, 8, 7, 8);
    dc.DrawLine(1, 11, 7, 11);
    dc.SetPen(wxPen(wxColour(150, 60, 0)));
    dc.SetBrush(wxBrush(wxColour(240, 120, 20)));
    dc.DrawEllipse(7, 3, 9, 10);
}

// A frame of its own dashes: a dashed pen's pattern does not scale with the icon.
void DrawTemporary(wxDC& dc) {
    dc.SetPen(*wxTRANSPARENT_PEN);
    dc.SetBrush(wxBrush(wxColour(235, 235, 235)));
    dc.DrawRectangle(2, 4, 12, 8);
    dc.SetBrush(wxBrush(wxColour(70, 70, 70)));
    // Dashes every 4 units along the top and bottom (x = 1, 5, 9, 13) and down the sides (y = 3,
    // 7, 11).
    for (int x = 1; x < 15; x += 4) {
        dc.DrawRectangle(x, 3, 2, 1);
        dc.DrawRectangle(x, 12, 2, 1);
    }
    for (int y = 3; y < 13; y += 4) {
        dc.DrawRectangle(1, y, 1, 2);
        dc.DrawRectangle(14, y, 1, 2);
    }
}

void DrawTimer(wxDC& dc) {
    dc.SetPen(*wxBLACK_PEN);
    dc.SetBrush(*wxWHITE_BRUSH);
    dc.DrawEllipse(1, 1, 14, 14);
    dc.SetPen(wxPen(wxColour(30, 30, 30), 2));
    // Both hands start at the centre (8, 8): one points up, the other down and to the right.
    dc.DrawLine(8, 8, 8, 3);
    dc.DrawLine(8, 8, 11, 10);
}

void DrawSnapshot(wxDC& dc) {
    dc.SetPen(*wxBLACK_PEN);
    dc.SetBrush(wxBrush(wxColour(70, 70, 70)));
    dc.DrawRectangle(4, 3, 5, 3);
    dc.DrawRectangle(1, 5, 14, 9);
    dc.SetPen(*wxWHITE_PEN);
    dc.SetBrush(wxBrush(wxColour(110, 175, 235)));
    dc.DrawEllipse(5, 6, 7, 7);
}

// Index 0 has no drawer.
void (*const kDrawers[kEventTypeCount])(wxDC&) = {
    nullptr,    DrawRecording, DrawTrigger, DrawInactivity,
    DrawMotion, DrawTemporary, DrawTimer,   DrawSnapshot,
};

} // namespace

const wxColour& EventIconMaskColour() {
    static const wxColour mask(255, 0, 255);
    return mask;
}

// Smoothed edges would blend into the mask colour and leave a pink fringe once it is cut out.
void AddEventIcons(wxImageList& icons, int size) {
    for (const auto draw : kDrawers) {
        wxBitmap icon(size, size);
        {
            wxMemoryDC dc(icon);
            dc.SetBackground(wxBrush(EventIconMaskColour()));
            dc.Clear();
            // Only a DC that draws through a graphics context has one in which smoothing can be
            // turned off.
            if (wxGraphicsContext* context = dc.GetGraphicsContext()) {
                context->SetAntialiasMode(wxANTIALIAS_NONE);
            }
            // The scale is size / 16; at size 24, every grid unit becomes 1.5 pixels.
            dc.SetUserScale(static_cast<double>(size) / kGrid, static_cast<double>(size) / kGrid);
            if (draw) {
                draw(dc);
            }
        }
        icons.Add(icon, EventIconMaskColour());
    }
}
