/*
 * Reads one screen pixel through the program's own screen source, so a test checks what a screen
 * camera would capture.
 */
#pragma once

#include "imaging/gui/screen_source.h"
#include "imaging/image.h"
#include "imaging/image_source_client.h"
#include "support/gui_events.h"

#include <chrono>
#include <wx/colour.h>
#include <wx/gdicmn.h>

namespace qm::test {

// Whether the screen shows colour at point, as a screen camera takes it.
inline bool ScreenPixelIs(const wxPoint& point, const wxColour& colour) {
    SourceClient client;
    client.m_settings.m_deviceName = "1";
    CScreenSource screen(&client);
    const CImage* shot = screen.RequestFrame(&client);
    if (!shot) {
        return false;
    }
    BYTE red = 0, green = 0, blue = 0;
    // The frame's rows run bottom-up, so screen row y is frame row height-1-y; y 0 on a 1080-row
    // frame reads row 1079.
    shot->GetPixelRGB(point.x, shot->GetHeight() - 1 - point.y, red, green, blue);
    return red == colour.Red() && green == colour.Green() && blue == colour.Blue();
}

inline bool WaitForScreenPixel(const wxPoint& point, const wxColour& colour) {
    return RunEventsUntil([&] { return ScreenPixelIs(point, colour); }, std::chrono::seconds(10));
}

} // namespace qm::test
