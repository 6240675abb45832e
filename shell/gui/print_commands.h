#pragma once

#include <functional>
#include <string>

class wxDC;
class wxPrintPreview;
class wxPrintout;
class wxWindow;

// The printing commands the views share. makePrintout returns a new printout, owned by the
// caller. The printer chosen in a print dialog is kept for the next job (AppPrintData).

// Prints, after the print dialog when prompt is set.
void PrintPages(wxWindow* parent, const std::function<wxPrintout*()>& makePrintout, bool prompt);
// Shows the pages in a preview window of its own, the whole page in sight.
void ShowPrintPreview(wxWindow* parent, const std::function<wxPrintout*()>& makePrintout);
void ZoomToWholePage(wxPrintPreview& preview);

// The page's title, centred across width with its top at top, in a font of ten points at the
// page's resolution (its own pixels: points would follow the screen's in the preview). The
// font stays selected; returns the height of a line of it, with room below.
int DrawPrintPageTitle(wxDC& dc, const std::string& title, int width, int top, int dpiY);

// Printers leave the edges of the sheet blank; a printed page keeps this far clear of them.
constexpr double kPrintMarginInches = 0.4;

// The printed page in the printer's pixels and its resolution.
struct PrinterPage {
    int width = 0;
    int height = 0;
    int dpiX = 0;
    int dpiY = 0;
    int MarginX() const { return static_cast<int>(dpiX * kPrintMarginInches); }
    int MarginY() const { return static_cast<int>(dpiY * kPrintMarginInches); }
};
// Scales the printout's device context so that it draws in the page's printer pixels, which the
// preview scales to its window; a context that does not know its size is left as it is.
PrinterPage FitPrintoutToPage(wxPrintout& printout);
