#include "engine/image_entry.h"
#include "engine/quillmere_doc.h"
#include "shell/gui/qm_time_view.h"
#include "support/pdf_pages.h"
#include "support/temp_dir.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <memory>
#include <ostream>
#include <regex>
#include <wx/frame.h>
#include <wx/print.h>

namespace {

// 2024-07-10 15:00 in Berlin, the tests' "now"; the chart shows the hour before it.
constexpr std::time_t kNow = 1720616400;
constexpr std::time_t kHourStart = kNow - 3600;
// Printers print nothing in a strip along the sheet's edges, a quarter inch at most.
constexpr double kBlankEdgePoints = 18.0;

struct Sheet {
    const char* name;
    int widthPoints;
    int heightPoints;
    int dpi;
    wxSize screen;
};

void PrintTo(const Sheet& sheet, std::ostream* out) {
    *out << sheet.name;
}

struct Word {
    std::string text;
    double left = 0;
    double top = 0;
    double right = 0;
    double bottom = 0;
};

class TimeViewPrint : public ::testing::TestWithParam<Sheet> {
protected:
    void SetUp() override {
        setenv("TZ", "Europe/Berlin", 1);
        tzset();
        m_frame = new wxFrame(nullptr, wxID_ANY, "chart", wxPoint(0, 0), wxDefaultSize);
        const wxSize screen = GetParam().screen;
        m_frame->SetClientSize(screen);
        AddRecord(kHourStart + 1800, 50, EVT_MOTION);
        // At the end of the hour, where the legend stands: the bar stays in sight.
        AddRecord(kHourStart + 3420, 50, EVT_MOTION);
        AddRecord(kHourStart + 2400, 0, EVT_TIMER);
        m_view = new CQMTimeView(m_frame, wxID_ANY, m_doc);
        m_view->SetClock([] { return kHourStart + 3000; });
        m_view->SetSize(0, 0, screen.x, screen.y);
        m_view->OnInitialUpdate();
    }
    void TearDown() override { delete m_frame; }

    void AddRecord(std::time_t time, int counter, ImageEventType type) {
        auto record = std::make_unique<CImageEntry>();
        record->m_time = time;
        record->m_counter = counter;
        record->m_eventType = type;
        record->m_format = FMT_JPG;
        m_doc.AppendImage(std::move(record));
    }

    // The printout the print command hands to the printer, drawn into a one-page PDF.
    void PrintToPdf(const Sheet& sheet) {
        qm::test::DrawPdfPages(
            m_pdf, sheet.widthPoints, sheet.heightPoints, sheet.dpi, [&](wxDC& dc, int) {
                std::unique_ptr<wxPrintout> printout(m_view->OnPreparePrinting());
                printout->SetDC(&dc);
                printout->SetPageSizePixels(sheet.widthPoints * sheet.dpi / 72,
                                            sheet.heightPoints * sheet.dpi / 72);
                printout->SetPPIPrinter(sheet.dpi, sheet.dpi);
                printout->SetPPIScreen(96, 96);
                printout->OnPreparePrinting();
                EXPECT_TRUE(printout->OnPrintPage(1));
                EXPECT_FALSE(printout->HasPage(2));
                return false;
            });
    }
    // The words of the page with their boxes in points, as poppler reads them.
    std::vector<Word> Words() {
        const std::string html = qm::test::PopplerOutput({"pdftotext", "-bbox", m_pdf, "-"});
        static const std::regex word(
            R"re(<word xMin="([-0-9.]+)" yMin="([-0-9.]+)" xMax="([-0-9.]+)" yMax="([-0-9.]+)">([^<]*)</word>)re");
        std::vector<Word> words;
        for (auto it = std::sregex_iterator(html.begin(), html.end(), word);
             it != std::sregex_iterator(); ++it) {
            const std::smatch& match = *it;
            words.push_back({match[5].str(), std::stod(match[1].str()), std::stod(match[2].str()),
                             std::stod(match[3].str()), std::stod(match[4].str())});
        }
        return words;
    }
    // For a look by eye: the page as a picture in QM_SCREENSHOT_DIR.
    void KeepPicture(const Sheet& sheet) {
        if (const char* folder = std::getenv("QM_SCREENSHOT_DIR")) {
            qm::test::PopplerOutput(
                {"pdftoppm", "-r", "100", "-singlefile", "-png", m_pdf,
                 (std::filesystem::path(folder) / (std::string("time_view_print_") + sheet.name))
                     .string()});
        }
    }

    // How many pixels of the page, rendered at 72 dots per inch, show the colour: the chart's
    // marks and the legend's samples.
    int CountPixels(const wxColour& colour) {
        const std::string picture = (m_dir / "page").string();
        qm::test::PopplerOutput({"pdftoppm", "-r", "72", "-singlefile", m_pdf, picture});
        std::ifstream in(picture + ".ppm", std::ios::binary);
        std::string magic;
        int width = 0, height = 0, maximum = 0;
        in >> magic >> width >> height >> maximum;
        in.get();
        int count = 0;
        for (int i = 0; i < width * height; ++i) {
            unsigned char rgb[3];
            in.read(reinterpret_cast<char*>(rgb), 3);
            count += std::abs(rgb[0] - colour.Red()) < 60 &&
                     std::abs(rgb[1] - colour.Green()) < 60 &&
                     std::abs(rgb[2] - colour.Blue()) < 60;
        }
        return count;
    }

    qm::test::TempDir m_dir;
    std::string m_pdf = (m_dir / "chart.pdf").string();
    CQuillmereDoc m_doc;
    wxFrame* m_frame = nullptr;
    CQMTimeView* m_view = nullptr;
};

// The axis labels grow with the printer's resolution while the chart's own margins are the
// screen's pixels: every text, the turned title and the labels of both axes, must stay on the
// sheet, clear of the edges a printer leaves blank.
TEST_P(TimeViewPrint, EveryTextOfThePrintedChartLiesOnTheSheetClearOfItsEdges) {
    const Sheet& sheet = GetParam();
    PrintToPdf(sheet);
    KeepPicture(sheet);
    const std::vector<Word> words = Words();
    for (const char* label : {"100", "90", "80", "50", "0", "Changes", "14:00", "15:00"}) {
        EXPECT_TRUE(std::any_of(words.begin(), words.end(), [&](const Word& word) {
            return word.text == label;
        })) << label;
    }
    for (const Word& word : words) {
        EXPECT_GE(word.left, kBlankEdgePoints) << word.text;
        EXPECT_GE(word.top, kBlankEdgePoints) << word.text;
        EXPECT_LE(word.right, sheet.widthPoints - kBlankEdgePoints) << word.text;
        EXPECT_LE(word.bottom, sheet.heightPoints - kBlankEdgePoints) << word.text;
    }
}

// The sheet has the page title the image list prints above the chart, and the chart's marks and
// the legend's samples stay visible at a printer's resolution.
TEST_P(TimeViewPrint, ThePageTitleTheMarksAndTheLegendsColoursAreOnTheSheet) {
    const Sheet& sheet = GetParam();
    PrintToPdf(sheet);
    const std::vector<Word> words = Words();
    const auto title = std::find_if(words.begin(), words.end(),
                                    [](const Word& word) { return word.text == "Quillmere:"; });
    ASSERT_NE(title, words.end());
    for (const Word& word : words) {
        EXPECT_GE(word.top, title->top) << word.text << " above the title";
    }
    // A mark of the motion picture, a timer mark and a sample of each in the legend.
    EXPECT_GT(CountPixels(wxColour(255, 0, 0)), 12);
    EXPECT_GT(CountPixels(wxColour(0, 255, 0)), 12);
    EXPECT_GT(CountPixels(wxColour(0, 0, 255)), 6);
}

INSTANTIATE_TEST_SUITE_P(
    Sheets, TimeViewPrint,
    testing::Values(Sheet{"A4At72Dpi", 595, 842, 72, {1000, 600}},
                    Sheet{"A4At300Dpi", 595, 842, 300, {1000, 600}},
                    Sheet{"A4At600Dpi", 595, 842, 600, {1000, 600}},
                    Sheet{"A4LandscapeAt600Dpi", 842, 595, 600, {1000, 600}},
                    Sheet{"LetterAt600DpiFromATallWindow", 612, 792, 600, {500, 700}},
                    Sheet{"A4At1200DpiFromAWideWindow", 595, 842, 1200, {1200, 300}}),
    [](const testing::TestParamInfo<Sheet>& info) { return std::string(info.param.name); });

} // namespace
