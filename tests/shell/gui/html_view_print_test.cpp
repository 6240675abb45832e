#include "html_view_fixture.h"
#include "platform/child_process.h"

#include <cairo/cairo-pdf.h>
#include <signal.h>
#include <wx/dcgraph.h>
#include <wx/graphics.h>
#include <wx/image.h>

namespace {

using namespace std::chrono_literals;

constexpr int kWidth = 595;
constexpr int kHeight = 842;
constexpr int kDpi = 72;

// The page's pictures are printed from the copies fetched with it, so the server is stopped
// before printing: a printout that asked it again would miss them.
class HtmlViewPrint : public qm::test::HtmlViewTest {
protected:
    // The view's pages drawn into a PDF file of A4 pages at 72 dots per inch, each page through
    // a device context of its own as a printer's are; the page count the view gave.
    int PrintToPdf() {
        cairo_surface_t* surface = cairo_pdf_surface_create(m_pdf.c_str(), kWidth, kHeight);
        cairo_t* cairo = cairo_create(surface);
        auto pageContext = [&] {
            return wxGCDC(
                wxGraphicsRenderer::GetCairoRenderer()->CreateContextFromNativeContext(cairo));
        };
        int pages = 0;
        {
            wxGCDC dc = pageContext();
            pages = m_view->GetPrintPageCount(dc, kWidth, kHeight, kDpi);
        }
        for (int page = 1; page <= pages; ++page) {
            wxGCDC dc = pageContext();
            m_view->OnPrint(dc, page, kWidth, kHeight, kDpi);
            dc.GetGraphicsContext()->Flush();
            cairo_show_page(cairo);
        }
        cairo_destroy(cairo);
        cairo_surface_finish(surface);
        cairo_surface_destroy(surface);
        return pages;
    }
    std::string Run(const std::vector<std::string>& arguments) {
        const auto result = qm::RunChildProcess(arguments, "", 30s);
        EXPECT_TRUE(result.ExitedWith(0)) << arguments[0] << ": " << result.errors;
        return result.output;
    }
    int PdfPageCount() {
        const std::string info = Run({"pdfinfo", m_pdf.string()});
        const size_t at = info.find("Pages:");
        return at == std::string::npos ? -1 : std::atoi(info.c_str() + at + 6);
    }
    // The size of the red area on the first page.
    wxSize RedOnFirstPage() {
        const std::string prefix = (m_pdfDir / "page").string();
        Run({"pdftoppm", "-r", "72", "-f", "1", "-l", "1", "-singlefile", "-png", m_pdf.string(),
             prefix});
        if (!wxImage::FindHandler(wxBITMAP_TYPE_PNG)) {
            wxImage::AddHandler(new wxPNGHandler);
        }
        wxImage page;
        EXPECT_TRUE(page.LoadFile(wxString::FromUTF8(prefix + ".png"), wxBITMAP_TYPE_PNG));
        int left = page.GetWidth(), right = -1, top = page.GetHeight(), bottom = -1;
        for (int y = 0; y < page.GetHeight(); ++y) {
            for (int x = 0; x < page.GetWidth(); ++x) {
                if (page.GetRed(x, y) > 200 && page.GetGreen(x, y) < 60 &&
                    page.GetBlue(x, y) < 60) {
                    left = std::min(left, x);
                    right = std::max(right, x);
                    top = std::min(top, y);
                    bottom = std::max(bottom, y);
                }
            }
        }
        return right < 0 ? wxSize() : wxSize(right - left + 1, bottom - top + 1);
    }

    qm::test::TempDir m_pdfDir;
    std::filesystem::path m_pdf = m_pdfDir / "page.pdf";
};

TEST_F(HtmlViewPrint, ALongServedPagePrintsOnSeveralPagesWithItsPicture) {
    std::string page = "<html><body><h1>Printed camera page</h1><a href=\"b.htm\">a link</a>"
                       "<img src=\"red.png\">";
    for (int line = 1; line <= 150; ++line) {
        page += "<p>line " + std::to_string(line) + "</p>";
    }
    qm::test::WriteAll(m_served / "page.htm", page + "</body></html>");
    std::system(("convert -size 200x200 xc:red '" + (m_served / "red.png").string() + "'").c_str());
    StartPeer();
    MakeView(false);
    EXPECT_FALSE(CommandEnabled(ID_FILE_PRINT));
    Go(Url("/page.htm"));
    ASSERT_TRUE(WaitIdle());
    EXPECT_TRUE(CommandEnabled(ID_FILE_PRINT));
    EXPECT_TRUE(CommandEnabled(ID_FILE_PRINT_PREVIEW));
    ::kill(m_peer->Pid(), SIGSTOP);

    const int pages = PrintToPdf();
    if (const char* keep = std::getenv("QM_KEEP_PDF")) {
        std::filesystem::copy_file(m_pdf, keep, std::filesystem::copy_options::overwrite_existing);
    }
    ::kill(m_peer->Pid(), SIGCONT);
    EXPECT_GT(pages, 1);
    EXPECT_EQ(PdfPageCount(), pages);
    const std::string text = Run({"pdftotext", m_pdf.string(), "-"});
    EXPECT_NE(text.find("Printed camera page"), std::string::npos) << text;
    EXPECT_NE(text.find("line 150"), std::string::npos) << text;
    // 200 screen pixels at 96 dots per inch are 150 points on paper.
    const wxSize red = RedOnFirstPage();
    EXPECT_NEAR(red.GetWidth(), 150, 4);
    EXPECT_NEAR(red.GetHeight(), 150, 4);
}

} // namespace
