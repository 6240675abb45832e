#include "list_view_fixture.h"
#include "platform/string_ids.h"
#include "platform/string_table.h"
#include "shell/gui/shell_ids.h"
#include "support/pdf_pages.h"

#include <cstdlib>
#include <gtest/gtest.h>
#include <wx/dcscreen.h>
#include <wx/image.h>
#include <wx/print.h>

namespace {

using qm::test::ListViewWindow;

struct Box {
    int left = 1 << 20, top = 1 << 20, right = -1, bottom = -1;
    int Width() const { return right - left + 1; }
    int Height() const { return bottom - top + 1; }
};

// Where pixels near a colour lie on a rendered page.
Box FindColour(const wxImage& page, unsigned char r, unsigned char g, unsigned char b) {
    Box box;
    for (int y = 0; y < page.GetHeight(); ++y) {
        for (int x = 0; x < page.GetWidth(); ++x) {
            if (std::abs(page.GetRed(x, y) - r) < 40 && std::abs(page.GetGreen(x, y) - g) < 40 &&
                std::abs(page.GetBlue(x, y) - b) < 40) {
                box.left = std::min(box.left, x);
                box.right = std::max(box.right, x);
                box.top = std::min(box.top, y);
                box.bottom = std::max(box.bottom, y);
            }
        }
    }
    return box;
}

class ListViewPrint : public ::testing::Test {
protected:
    // The view's pages drawn into a PDF file of A4 pages at 72 dots per inch, as a printer's
    // device context would take them.
    void PrintToPdf() {
        constexpr int kWidth = 595;
        constexpr int kHeight = 842;
        const int pages = std::max(1, m_window.View().GetPrintPageCount());
        qm::test::DrawPdfPages(m_pdf.string(), kWidth, kHeight, 72, [&](wxDC& dc, int page) {
            m_window.View().OnPrint(dc, page, kWidth, kHeight, 72, 72);
            return page < pages;
        });
    }
    int PageCount() { return qm::test::PdfPageCount(m_pdf.string()); }
    wxImage RenderPage(int page) {
        return qm::test::RenderPdfPage(m_pdf.string(), page, (m_dir / "page").string());
    }

    ListViewWindow m_window;
    qm::test::TempDir m_dir;
    std::filesystem::path m_pdf = m_dir / "out.pdf";
};

TEST_F(ListViewPrint, FivePicturesOnTwoByTwoGiveTwoPagesOfCentredProportionalCells) {
    const char* const colours[] = {"red", "lime", "blue", "yellow", "magenta"};
    for (int i = 0; i < 5; ++i) {
        m_window.AddPicture("us_26-12-15_08-00-0" + std::to_string(i) + ".png", "320x160",
                            colours[i]);
    }
    m_window.Open();
    PrintLayout layout = m_window.View().GetPrintLayout();
    layout.lines = 2;
    layout.columns = 2;
    layout.pageTitle = "Pagetitle";
    layout.imageTitle = "Shottitle";
    m_window.View().SetPrintLayout(layout);
    m_window.SelectRows({0, 1, 2, 3, 4});
    EXPECT_EQ(m_window.View().GetPrintPageCount(), 2);
    PrintToPdf();
    EXPECT_EQ(PageCount(), 2);
    const std::string text = qm::test::PopplerOutput({"pdftotext", m_pdf.string(), "-"});
    size_t titles = 0;
    for (size_t at = text.find("Shottitle"); at != std::string::npos;
         at = text.find("Shottitle", at + 1)) {
        ++titles;
    }
    EXPECT_EQ(titles, 5u);
    EXPECT_NE(text.find("Pagetitle"), std::string::npos);

    const wxImage page = RenderPage(1);
    const Box red = FindColour(page, 255, 0, 0);
    const Box lime = FindColour(page, 0, 255, 0);
    const Box blue = FindColour(page, 0, 0, 255);
    ASSERT_GT(red.Width(), 20);
    // 2 to 1 pictures keep their proportions; the grid sits in the middle of the page.
    EXPECT_NEAR(red.Width(), 2 * red.Height(), 3);
    EXPECT_NEAR(lime.left - red.right, 1, 2);
    EXPECT_NEAR(red.left, page.GetWidth() - 1 - lime.right, 3);
    EXPECT_NEAR(blue.left, red.left, 2);
    EXPECT_GT(blue.top, red.bottom);
    const wxImage second = RenderPage(2);
    EXPECT_GT(FindColour(second, 255, 0, 255).Width(), 20);
    EXPECT_EQ(FindColour(second, 255, 0, 0).right, -1);

    // The preview shows the same pages in a frame of its own.
    m_window.Command(ID_FILE_PRINT_PREVIEW);
    m_window.Pump(800);
    wxPreviewFrame* preview = nullptr;
    for (wxWindow* window : wxTopLevelWindows) {
        preview = preview ? preview : dynamic_cast<wxPreviewFrame*>(window);
    }
    ASSERT_TRUE(preview);
    // It opens showing the whole page: the page at the zoom fits the preview's canvas.
    wxPrintPreviewBase* pages = nullptr;
    for (wxWindow* child : preview->GetChildren()) {
        if (auto* bar = dynamic_cast<wxPreviewControlBar*>(child)) {
            pages = bar->GetPrintPreview();
        }
    }
    ASSERT_TRUE(pages);
    int widthMm = 0;
    int heightMm = 0;
    pages->GetPrintout()->GetPageSizeMM(&widthMm, &heightMm);
    const wxSize ppi = wxScreenDC().GetPPI();
    const wxSize canvas = pages->GetCanvas()->GetClientSize();
    EXPECT_LE(heightMm / 25.4 * ppi.y * pages->GetZoom() / 100, canvas.y);
    EXPECT_LE(widthMm / 25.4 * ppi.x * pages->GetZoom() / 100, canvas.x);
    EXPECT_GT(heightMm / 25.4 * ppi.y * pages->GetZoom() / 100, canvas.y / 2);
    preview->Close(true);
    m_window.Pump(200);
}

TEST_F(ListViewPrint, StoredZerosARecordingFirstAndNoSelectionStillPrint) {
    m_window.AddEmptyFile("av_26-12-15_07-00-00.avi");
    m_window.AddPicture("us_26-12-15_08-00-00.png", "100x200", "blue");
    m_window.Open();
    PrintLayout layout = m_window.View().GetPrintLayout();
    layout.lines = 0;
    layout.columns = 0;
    layout.left = 20;
    layout.right = 80;
    layout.imageTitle = "Shottitle";
    m_window.View().SetPrintLayout(layout);
    m_window.SelectRows({0, 1});
    PrintToPdf();
    const std::string text = qm::test::PopplerOutput({"pdftotext", m_pdf.string(), "-"});
    EXPECT_NE(text.find("Shottitle"), std::string::npos);
    // One picture a page: the recording's page holds its title only, the picture keeps 1 to 2.
    const wxImage second = RenderPage(2);
    const Box blue = FindColour(second, 0, 0, 255);
    EXPECT_NEAR(blue.Height(), 2 * blue.Width(), 3);
    EXPECT_GE(blue.left, second.GetWidth() * 20 / 100 - 2);
    EXPECT_LE(blue.right, second.GetWidth() * 80 / 100 + 2);

    // Without a selection the job is one page holding no picture and no picture title.
    m_window.SelectRows({});
    std::filesystem::remove(m_pdf);
    PrintToPdf();
    EXPECT_EQ(PageCount(), 1);
    EXPECT_EQ(qm::test::PopplerOutput({"pdftotext", m_pdf.string(), "-"}).find("Shottitle"),
              std::string::npos);
    EXPECT_EQ(FindColour(RenderPage(1), 0, 0, 255).right, -1);
}

// A recording and a picture deleted since it was listed print as what they are, not as a blank
// cell under a title.
TEST_F(ListViewPrint, ARecordingAndADeletedPictureSayWhatTheyAre) {
    m_window.AddEmptyFile("av_26-12-15_07-00-00.avi");
    const std::string gone = m_window.AddPicture("us_26-12-15_08-00-00.png", "100x200", "blue");
    m_window.Open();
    m_window.SelectRows({0, 1});
    std::filesystem::remove(gone);
    PrintToPdf();
    const std::string text = qm::test::PopplerOutput({"pdftotext", m_pdf.string(), "-"});
    EXPECT_NE(text.find(qm::LoadString(IDS_PRINT_RECORDING)), std::string::npos) << text;
    EXPECT_NE(text.find(qm::LoadString(IDS_PRINT_PICTURE_MISSING)), std::string::npos) << text;
}

} // namespace
