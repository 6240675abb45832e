#include "html_view_fixture.h"
#include "support/pdf_pages.h"

#include <signal.h>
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
        int pages = 0;
        qm::test::DrawPdfPages(m_pdf.string(), kWidth, kHeight, kDpi, [&](wxDC& dc, int page) {
            if (page == 1) {
                pages = m_view->GetPrintPageCount(dc, kWidth, kHeight, kDpi);
            }
            m_view->OnPrint(dc, page, kWidth, kHeight, kDpi);
            return page < pages;
        });
        return pages;
    }
    // The size of the red area on the first page.
    wxSize RedOnFirstPage() {
        const wxImage page =
            qm::test::RenderPdfPage(m_pdf.string(), 1, (m_pdfDir / "page").string());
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
    EXPECT_EQ(qm::test::PdfPageCount(m_pdf.string()), pages);
    const std::string text = qm::test::PopplerOutput({"pdftotext", m_pdf.string(), "-"});
    EXPECT_NE(text.find("Printed camera page"), std::string::npos) << text;
    EXPECT_NE(text.find("line 150"), std::string::npos) << text;
    // 200 screen pixels at 96 dots per inch are 150 points on paper.
    const wxSize red = RedOnFirstPage();
    EXPECT_NEAR(red.GetWidth(), 150, 4);
    EXPECT_NEAR(red.GetHeight(), 150, 4);
}

} // namespace
