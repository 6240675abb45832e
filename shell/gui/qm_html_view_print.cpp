#include "platform/gui/string_text.h"
#include "platform/string_ids.h"
#include "shell/gui/fetched_file_system.h"
#include "shell/gui/print_commands.h"
#include "shell/gui/print_config_dlg.h"
#include "shell/gui/qm_html_view.h"

#include <algorithm>
#include <memory>
#include <vector>
#include <wx/html/htmprint.h>
#include <wx/print.h>

namespace {

// A page is laid out for paper as for a screen of this many dots per inch, then scaled.
constexpr double kScreenDpi = 96.0;

// The page shown, laid out for the pages of one device context. Its pictures are the fetched
// copies the page names, so printing opens nothing but memory.
class CHtmlPrintPages {
public:
    CHtmlPrintPages(const wxString& source, wxDC& dc, int width, int height, int dpi)
        : m_margin(static_cast<int>(dpi * kPrintMarginInches)) {
        const double scale = dpi / kScreenDpi;
        m_renderer.SetDC(&dc, scale, scale);
        m_renderer.SetSize(std::max(1, width - 2 * m_margin), std::max(1, height - 2 * m_margin));
        m_renderer.SetHtmlText(source);
        m_breaks.push_back(0);
        const int total = m_renderer.GetTotalHeight();
        for (int position = 0; position < total;) {
            const int next = m_renderer.FindNextPageBreak(position);
            if (next == wxNOT_FOUND || next <= position) {
                break;
            }
            m_breaks.push_back(next);
            position = next;
        }
    }

    int GetPageCount() const { return std::max(1, static_cast<int>(m_breaks.size()) - 1); }

    void Render(int page) {
        if (page >= 1 && page < static_cast<int>(m_breaks.size())) {
            m_renderer.Render(m_margin, m_margin, m_breaks[page - 1], m_breaks[page]);
        }
    }

private:
    int m_margin;
    wxHtmlDCRenderer m_renderer;
    std::vector<int> m_breaks;
};

// Holds the page as it was when printing began, and its fetched files with it, so a preview
// stays whole while the view goes on to another page or closes.
class CQMHtmlPrintout : public wxPrintout {
public:
    CQMHtmlPrintout(const wxString& title, const wxString& source,
                    std::shared_ptr<CFetchedFiles> files)
        : wxPrintout(title), m_source(source), m_files(std::move(files)) {}

    // The layout needs the printer's device context, which exists from here on.
    void OnPreparePrinting() override {
        wxDC* dc = GetDC();
        if (!dc) {
            return;
        }
        const PrinterPage page = FitPrintoutToPage(*this);
        m_pages =
            std::make_unique<CHtmlPrintPages>(m_source, *dc, page.width, page.height, page.dpiY);
    }
    bool HasPage(int page) override { return page >= 1 && page <= PageCount(); }
    void GetPageInfo(int* minPage, int* maxPage, int* fromPage, int* toPage) override {
        *minPage = 1;
        *maxPage = PageCount();
        *fromPage = 1;
        *toPage = PageCount();
    }
    bool OnPrintPage(int page) override {
        if (!m_pages || !GetDC()) {
            return false;
        }
        FitPrintoutToPage(*this);
        m_pages->Render(page);
        return true;
    }

private:
    int PageCount() const { return m_pages ? m_pages->GetPageCount() : 1; }

    wxString m_source;
    std::shared_ptr<CFetchedFiles> m_files;
    std::unique_ptr<CHtmlPrintPages> m_pages;
};

} // namespace

int CQMHtmlView::GetPrintPageCount(wxDC& dc, int width, int height, int dpi) const {
    return CHtmlPrintPages(m_source, dc, width, height, dpi).GetPageCount();
}

void CQMHtmlView::OnPrint(wxDC& dc, int page, int width, int height, int dpi) const {
    CHtmlPrintPages(m_source, dc, width, height, dpi).Render(page);
}

wxPrintout* CQMHtmlView::OnPreparePrinting() const {
    return new CQMHtmlPrintout(wxString::FromUTF8(m_location), m_source, m_files);
}

void CQMHtmlView::OnFilePrint(bool prompt) {
    wxPrintDialogData data(AppPrintData());
    wxPrinter printer(&data);
    std::unique_ptr<wxPrintout> printout(OnPreparePrinting());
    if (printer.Print(wxGetTopLevelParent(this), printout.get(), prompt)) {
        AppPrintData() = printer.GetPrintDialogData().GetPrintData();
    }
}

void CQMHtmlView::OnFilePrintPreview() {
    auto* preview = new wxPrintPreview(OnPreparePrinting(), OnPreparePrinting(), &AppPrintData());
    if (!preview->IsOk()) {
        delete preview;
        return;
    }
    auto* frame = new wxPreviewFrame(preview, wxGetTopLevelParent(this),
                                     qm::gui::LoadText(IDS_PRINT_PREVIEW_TITLE), wxDefaultPosition,
                                     wxSize(800, 700));
    frame->Centre();
    frame->Initialize();
    frame->Show();
}
