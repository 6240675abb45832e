#include "shell/gui/print_commands.h"

#include "platform/gui/string_text.h"
#include "platform/string_ids.h"
#include "shell/gui/print_config_dlg.h"

#include <algorithm>
#include <memory>
#include <wx/dc.h>
#include <wx/font.h>
#include <wx/print.h>

void PrintPages(wxWindow* parent, const std::function<wxPrintout*()>& makePrintout, bool prompt) {
    wxPrintDialogData data(AppPrintData());
    wxPrinter printer(&data);
    std::unique_ptr<wxPrintout> printout(makePrintout());
    if (printer.Print(parent, printout.get(), prompt)) {
        AppPrintData() = printer.GetPrintDialogData().GetPrintData();
    }
}

void ShowPrintPreview(wxWindow* parent, const std::function<wxPrintout*()>& makePrintout) {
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
}

int DrawPrintPageTitle(wxDC& dc, const std::string& title, int width, int top, int dpiY) {
    constexpr int kTitlePoints = 10;
    const int fontPixels = std::max(1, kTitlePoints * dpiY / 72);
    dc.SetFont(wxFont(wxFontInfo(wxSize(0, fontPixels)).Family(wxFONTFAMILY_SWISS)));
    dc.SetTextForeground(*wxBLACK);
    dc.SetBackgroundMode(wxTRANSPARENT);
    const wxString text = wxString::FromUTF8(title);
    dc.DrawText(text, (width - dc.GetTextExtent(text).x) / 2, top);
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
    if (context.x > 0 && context.y > 0) {
        printout.FitThisSizeToPage(wxSize(page.width, page.height));
    }
    return page;
}
