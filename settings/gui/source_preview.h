#pragma once

#include <wx/gdicmn.h>

class CCaptureWnd;
class wxDC;

// The picture a camera window shows, stretched into the largest rectangle of its frame's aspect
// ratio centred in the area; the area is erased when that ratio differs from lastAspect (width
// times 1000 over height), which it then becomes. Without a picture the area shows what the
// camera window shows instead, the reason on the button face; without a camera window, the button
// face only.
void DrawSourcePreview(wxDC& dc, wxSize area, CCaptureWnd* capture, int& lastAspect);
