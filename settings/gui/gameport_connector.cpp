/*
 * Draws a 15-pin plug as a grey trapezoid with eight numbered pins above seven, scaled to a
 * window's client area, and hooks that drawing to the window's paint event.
 */
#include "settings/gui/gameport_connector.h"

#include <algorithm>
#include <string>
#include <wx/dcclient.h>
#include <wx/window.h>

namespace {

constexpr int kTopRowPins = 8;
constexpr int kBottomRowPins = 7;
constexpr int kPinRadius = 2;

void DrawConnector(wxWindow* window) {
    wxPaintDC dc(window);
    const wxSize size = window->GetClientSize();
    wxFont font = window->GetFont();
    font.SetPointSize(std::max(6, font.GetPointSize() - 3));
    dc.SetFont(font);
    const int textHeight = dc.GetCharHeight();
    // Nine pitches span the width so that eight pins fit with margins. A 180-pixel width gives
    // pitch 20 and left (180 - 140) / 2 = 20, so the top pins lie at 20 to 160.
    const int pitch = size.GetWidth() / (kTopRowPins + 1);
    const int left = (size.GetWidth() - pitch * (kTopRowPins - 1)) / 2;
    const int topRow = textHeight + 2 * kPinRadius;
    const int bottomRow = size.GetHeight() - textHeight - 2 * kPinRadius;

    // The plug's D-shaped shell, wider at the row of eight.
    const int slant = pitch / 2;
    const wxPoint shell[] = {
        {left - pitch / 2 - 2, topRow - 2 * kPinRadius},
        {left + pitch * (kTopRowPins - 1) + pitch / 2 + 2, topRow - 2 * kPinRadius},
        {left + pitch * (kTopRowPins - 1) + pitch / 2 + 2 - slant, bottomRow + 2 * kPinRadius},
        {left - pitch / 2 - 2 + slant, bottomRow + 2 * kPinRadius}};
    dc.SetPen(*wxBLACK_PEN);
    dc.SetBrush(*wxLIGHT_GREY_BRUSH);
    dc.DrawPolygon(4, shell);

    dc.SetBrush(*wxBLACK_BRUSH);
    dc.SetTextForeground(window->GetForegroundColour());
    auto pin = [&](int number, int x, int y, int textY) {
        dc.DrawCircle(x, y, kPinRadius);
        const wxString label = std::to_string(number);
        dc.DrawText(label, x - dc.GetTextExtent(label).GetWidth() / 2, textY);
    };
    for (int i = 0; i < kTopRowPins; ++i) {
        pin(i + 1, left + i * pitch, topRow, 0);
    }
    // The lower pins are shifted half a pitch, so they fall between the upper ones: 30 to 150 in
    // that example.
    for (int i = 0; i < kBottomRowPins; ++i) {
        pin(kTopRowPins + i + 1, left + pitch / 2 + i * pitch, bottomRow,
            size.GetHeight() - textHeight);
    }
}

} // namespace

void ShowGameportConnector(wxWindow* window) {
    window->Bind(wxEVT_PAINT, [window](wxPaintEvent&) { DrawConnector(window); });
    // Refresh triggers a paint, so the plug shows at once.
    window->Refresh();
}
