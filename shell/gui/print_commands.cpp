/*
 * Runs printing and print preview for the views, both working on the shared print data from
 * AppPrintData. It also gives printouts two helpers: a title line drawn at the printer's
 * resolution, and a page fit that makes a printout draw in printer pixels. A print keeps the
 * dialog's printer data only when the job ran, and a preview opens sized to show the whole page.
 */
#include "shell/gui/print_commands.h"

#include "platform/gui/string_text.h"
#include "platform/string_ids.h"
#include "shell/gui/print_config_dlg.h"

#include <algorithm>
#include <memory>
#include <wx/dc.h>
#include <wx/dcscreen.h>
#include <wx/font.h>
#include <wx/print.h>

void PrintPages(wxWindow* parent, const std::function<wxPrintout*()>& makePrintout, bool prompt) {
    wxPrintDialogData data(AppPrintData());
    wxPrinter printer(&data);
    std::unique_ptr<wxPrintout> printout(makePrintout());
    // Print returns false when the dialog is cancelled or the job fails, so AppPrintData changes
    // only for a job that was printed.
    if (printer.Print(parent, printout.get(), prompt)) {
        AppPrintData() = printer.GetPrintDialogData().GetPrintData();
    }
}

void ShowPrintPreview(wxWindow* parent, const std::function<wxPrintout*()>& makePrintout) {
    // The preview takes two printouts, one to show and one for its own print button, and owns
    // both, so deleting a preview that is not OK frees them too.
    auto* preview = new wxPrintPreview(makePrintout(), makePrintout(), &AppPrintData());
    if (!preview->IsOk()) {
        delete preview;
        return;
    }
    auto* frame = new wxPreviewFrame(preview, parent, qm::gui::LoadText(IDS_PRINT_PREVIEW_TITLE),
                                     wxDefaultPosition, wxSize(800, 700));
    frame->Centre();
    frame->Initialize();
    frame->Show();
    // The canvas has its size once the frame is laid out.
    frame->Layout();
    ZoomToWholePage(*preview);
}

// The class library opens the preview at a fixed zoom, which cuts a tall page's bottom off: it
// opens showing the whole page instead.
void ZoomToWholePage(wxPrintPreview& preview) {
    constexpr double kMmPerInch = 25.4;
    constexpr int kMarginPercent = 95;
    wxWindow* canvas = preview.GetCanvas();
    int widthMm = 0;
    int heightMm = 0;
    preview.GetPrintout()->GetPageSizeMM(&widthMm, &heightMm);
    if (!canvas || widthMm <= 0 || heightMm <= 0) {
        return;
    }
    const wxSize ppi = wxScreenDC().GetPPI();
    const wxSize client = canvas->GetClientSize();
    // The page's size in screen pixels: 210 by 297 mm at 96 ppi is about 794 by 1123 pixels.
    const double fullWidth = widthMm / kMmPerInch * ppi.x;
    const double fullHeight = heightMm / kMmPerInch * ppi.y;
    const double fit = std::min(client.x / fullWidth, client.y / fullHeight);
    // The smaller ratio decides, taken as a percent with 5 kept spare, and never below 10. On a
    // 780 by 620 canvas the height ratio is 0.552, so the zoom is 52.
    preview.SetZoom(std::max(10, static_cast<int>(fit * kMarginPercent)));
}

int DrawPrintPageTitle(wxDC& dc, const std::string& title, int width, int top, int dpiY) {
    constexpr int kTitlePoints = 10;
    // Points converted to the page's own pixels: at 600 dpi, 10 * 600 / 72 gives 83.
    const int fontPixels = std::max(1, kTitlePoints * dpiY / 72);
    dc.SetFont(wxFont(wxFontInfo(wxSize(0, fontPixels)).Family(wxFONTFAMILY_SWISS)));
    dc.SetTextForeground(*wxBLACK);
    dc.SetBackgroundMode(wxTRANSPARENT);
    const wxString text = wxString::FromUTF8(title);
    dc.DrawText(text, (width - dc.GetTextExtent(text).x) / 2, top);
    // The line height plus half a line, so the caller's next line starts below the title with a
    // gap.
    return dc.GetCharHeight() * 3 / 2;
}

PrinterPage FitPrintoutToPage(wxPrintout& printout) {
    PrinterPage page;
    printout.GetPageSizePixels(&page.width, &page.height);
    printout.GetPPIPrinter(&page.dpiX, &page.dpiY);
    // A context drawn into a file may not know its size; it takes the page's pixels as they are.
    wxSize context;
    if (wxDC* dc = printout.GetDC()) {
        context = dc->GetSize();
    }
    // A zero size from the context means it does not know its size, and the scaling is skipped.
    if (context.x > 0 && context.y > 0) {
        printout.FitThisSizeToPage(wxSize(page.width, page.height));
    }
    return page;
}
