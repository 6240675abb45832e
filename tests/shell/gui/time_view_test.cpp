#include "engine/image_entry.h"
#include "engine/quillmere_doc.h"
#include "platform/child_process.h"
#include "platform/gui/wx_dispatch.h"
#include "platform/string_ids.h"
#include "platform/string_table.h"
#include "shell/gui/create_avi_command.h"
#include "shell/gui/create_avi_dlg.h"
#include "shell/gui/qm_time_view.h"
#include "shell/gui/shell_ids.h"
#include "support/avi_probe.h"
#include "support/fake_program.h"
#include "support/gui_events.h"
#include "support/modal_dialog_log.h"
#include "support/pdf_pages.h"
#include "support/popup_menu_close.h"
#include "support/scoped_program_services.h"
#include "support/temp_dir.h"

#include <chrono>
#include <clocale>
#include <cstdlib>
#include <gtest/gtest.h>
#include <set>
#include <wx/dcmemory.h>
#include <wx/frame.h>
#include <wx/print.h>
#include <wx/utils.h>

namespace {

// 2024-07-10 15:00 in Berlin (a Wednesday), the tests' "now".
constexpr std::time_t kNow = 1720616400;
// 2024-07-10 14:00, the start of the hour charted by most tests.
constexpr std::time_t kHourStart = kNow - 3600;

class TimeView : public ::testing::Test {
protected:
    void SetUp() override {
        setenv("TZ", "Europe/Berlin", 1);
        tzset();
        m_frame = new wxFrame(nullptr, wxID_ANY, "chart", wxPoint(0, 0), wxDefaultSize);
        m_frame->SetClientSize(1000, 600);
    }
    void TearDown() override { delete m_frame; }

    CImageEntry* Add(std::time_t time, int counter, int type = EVT_MOTION) {
        auto record = std::make_unique<CImageEntry>();
        record->m_time = time;
        record->m_counter = counter;
        record->m_eventType = static_cast<BYTE>(type);
        record->m_format = FMT_JPG;
        CImageEntry* raw = record.get();
        m_doc.AppendImage(std::move(record));
        return raw;
    }

    // The view fills the frame's 1000 by 600 client area and charts the hour before kNow.
    CQMTimeView* MakeView(std::time_t now = kNow) {
        m_view = new CQMTimeView(m_frame, wxID_ANY, m_doc);
        m_view->SetClock([now] { return now; });
        m_view->SetSize(0, 0, 1000, 600);
        m_view->OnInitialUpdate();
        m_frame->Show();
        wxYield();
        return m_view;
    }

    wxBitmap Draw() {
        wxBitmap bitmap(1000, 600, 24);
        wxMemoryDC dc(bitmap);
        m_view->OnDraw(dc);
        dc.SelectObject(wxNullBitmap);
        return bitmap;
    }

    CQuillmereDoc m_doc;
    wxFrame* m_frame = nullptr;
    CQMTimeView* m_view = nullptr;
};

wxColour Pixel(const wxImage& image, int x, int y) {
    return wxColour(image.GetRed(x, y), image.GetGreen(x, y), image.GetBlue(x, y));
}

TEST_F(TimeView, RecordsStandWhereTheGeometrySaysAndThePixelsAgree) {
    Add(kHourStart, 100);
    Add(kHourStart + 900, 20, EVT_TRIGGER);
    CImageEntry* motion = Add(kHourStart + 1800, 50);
    Add(kHourStart + 2700, 100, EVT_TIMER);
    Add(kHourStart + 3600, 100);
    MakeView(kHourStart + 3000);
    ASSERT_EQ(m_view->GetLevel(), kChartHour);
    EXPECT_EQ(m_view->GetAxes().start, kHourStart);

    const wxImage image = Draw().ConvertToImage();
    EXPECT_EQ(m_view->GetChartRect(), (ChartRect{35, 20, 965, 550}));
    int x = 0;
    int y = 0;
    ASSERT_TRUE(
        ChartPoint(m_view->GetChartRect(), m_view->GetAxes(), 100, motion->m_time, 50, x, y));
    EXPECT_EQ(wxPoint(x, y), wxPoint(500, 285));
    const wxColour red(255, 0, 0);
    const wxColour blue(0, 0, 255);
    EXPECT_EQ(Pixel(image, 500, 400), red);
    EXPECT_EQ(Pixel(image, 500, 286), red);
    EXPECT_NE(Pixel(image, 500, 270), red);
    // The trigger spans the chart's full height at x 267.
    EXPECT_EQ(Pixel(image, 267, 60), blue);
    EXPECT_EQ(Pixel(image, 267, 530), blue);
    // The timer tick stands on the base line: half a unit below and above it.
    EXPECT_EQ(Pixel(image, 732, 555), wxColour(0, 255, 0));
    EXPECT_NE(Pixel(image, 732, 300), wxColour(0, 255, 0));
    // Records at the window's start and end are not drawn.
    for (int column : {964, 965, 966}) {
        EXPECT_NE(Pixel(image, column, 200), red) << column;
    }
}

TEST_F(TimeView, BandSelectsExactlyTheRecordsWhoseTopOrBaseItHolds) {
    CImageEntry* tall = Add(kHourStart + 1800, 100);
    CImageEntry* low = Add(kHourStart + 2700, 10);
    CImageEntry* outside = Add(kHourStart - 7200, 10);
    CImageEntry* deleted = Add(kHourStart + 900, 10);
    MakeView(kHourStart + 3000);
    deleted->m_flags.fetch_or(IEF_DELETE);
    outside->m_selected = true;
    Draw();
    // tall: x 500, top 20; low: x 732, top 497; both stand on the base line at 550.
    struct Case {
        wxRect band;
        bool tall;
        bool low;
        const char* status;
    };
    const Case cases[] = {
        {wxRect(490, 10, 20, 20), true, false, "Image 1 of 3"},
        {wxRect(480, 540, 300, 20), true, true, "Image 2 of 3"},
        {wxRect(720, 490, 20, 20), false, true, "Image 1 of 3"},
        {wxRect(480, 100, 300, 100), false, false, "Image 0 of 3"},
        {wxRect(500, 285, 0, 0), false, false, "Image 0 of 3"},
    };
    for (const Case& c : cases) {
        m_view->ApplyBand(c.band);
        EXPECT_EQ(tall->m_selected, c.tall) << c.status;
        EXPECT_EQ(low->m_selected, c.low) << c.status;
        EXPECT_FALSE(outside->m_selected);
        EXPECT_FALSE(deleted->m_selected);
        EXPECT_EQ(m_view->GetStatusText(), c.status);
    }
}

TEST_F(TimeView, DoubleClickShowsTheNearestRecordTheLaterOfTwo) {
    Add(kHourStart + 600, 10);
    CImageEntry* before = Add(kHourStart + 1700, 10);
    CImageEntry* after = Add(kHourStart + 1900, 10);
    MakeView(kHourStart + 3000);
    Draw();
    EXPECT_EQ(m_view->FindNearestRecord(kHourStart + 1800), after);
    EXPECT_EQ(m_view->FindNearestRecord(kHourStart + 1790), before);
    m_view->ShowRecordAt(wxPoint(500, 300));
    EXPECT_EQ(m_view->GetCurrentRecord(), after);
    EXPECT_EQ(m_view->GetStatusText(), after->GetRelativePath());
    // Outside the chart nothing happens.
    m_view->ShowRecordAt(wxPoint(10, 300));
    EXPECT_EQ(m_view->GetCurrentRecord(), after);
}

TEST_F(TimeView, OpeningLevelFollowsTheAgeOfTheFirstRecord) {
    struct Case {
        std::time_t age;
        int level;
    };
    const Case cases[] = {
        {31 * 86400 + 60, kChartYear}, // more than 30 days
        {9 * 86400, kChartMonth},      // July 1st: July's window reaches now
        {10 * 86400, kChartYear},      // June 30th: June ends before now, one level up
        {3 * 86400, kChartWeek},       // Sunday the 7th: its week reaches now
        {3 * 3600, kChartDay},
        {90 * 60, kChartDay}, // the hour level's window ends before now
    };
    for (const Case& c : cases) {
        CQuillmereDoc doc;
        for (int i = 0; i < 3; ++i) {
            auto record = std::make_unique<CImageEntry>();
            record->m_time = kNow - c.age + i;
            doc.AppendImage(std::move(record));
        }
        auto* view = new CQMTimeView(m_frame, wxID_ANY, doc);
        view->SetClock([] { return kNow; });
        view->OnInitialUpdate();
        EXPECT_EQ(view->GetLevel(), c.level) << c.age;
        view->Destroy();
    }
}

// The camera's pictures are read after its views are made, and new ones come later: until the user
// moves the chart, it shows them without "Next page"; once moved it stays where the user put it.
TEST_F(TimeView, UntilMovedTheChartFollowsThePicturesReadAndAdded) {
    std::time_t now = kNow - 3 * 3600;
    m_view = new CQMTimeView(m_frame, wxID_ANY, m_doc);
    m_view->SetClock([&now] { return now; });
    m_view->SetSize(0, 0, 1000, 600);
    m_view->OnInitialUpdate();
    m_frame->Show();
    wxYield();
    auto charted = [&](std::time_t time) {
        const ChartAxes& axes = m_view->GetAxes();
        return axes.start <= time && time < axes.start + axes.length;
    };
    now = kNow;
    m_view->Hide();
    for (int i = 0; i < 3; ++i) {
        Add(kNow - 600 + i, 10);
    }
    m_doc.NotifyViews(nullptr, 0, nullptr);
    m_view->Show();
    EXPECT_TRUE(charted(kNow - 600));
    now = kNow + 2 * 3600;
    CImageEntry* later = Add(now - 60, 20);
    m_doc.NotifyViews(nullptr, HINT_IMAGEADDED, later);
    EXPECT_TRUE(charted(later->m_time));
    m_view->OnPreviousPage();
    const std::time_t chosenStart = m_view->GetAxes().start;
    now += 3600;
    m_doc.NotifyViews(nullptr, HINT_IMAGEADDED, Add(now - 60, 20));
    m_doc.NotifyViews(nullptr, 0, nullptr);
    EXPECT_EQ(m_view->GetAxes().start, chosenStart);
}

TEST_F(TimeView, ZoomAndPagingCommandsFollowTheirLimits) {
    Add(kNow - 5 * 3600, 10);
    MakeView();
    EXPECT_EQ(m_view->GetLevel(), kChartHour);
    EXPECT_FALSE(m_view->CanZoomIn());
    EXPECT_FALSE(m_view->CanPageNext());
    EXPECT_TRUE(m_view->CanPagePrevious());
    m_view->OnZoomIn();
    EXPECT_EQ(m_view->GetLevel(), kChartHour);
    for (int i = 0; i < 6; ++i) {
        m_view->OnZoomOut();
    }
    EXPECT_EQ(m_view->GetLevel(), kChartYear);
    EXPECT_FALSE(m_view->CanZoomOut());
    for (int i = 0; i < 4; ++i) {
        m_view->OnZoomIn();
    }
    EXPECT_EQ(m_view->GetAxes().start, kNow);
    m_view->OnPreviousPage();
    EXPECT_EQ(m_view->GetAxes().start, kHourStart);
    // That window ends at the current time.
    EXPECT_FALSE(m_view->CanPageNext());
    m_view->OnPreviousPage();
    EXPECT_TRUE(m_view->CanPageNext());
    m_view->OnNextPage();
    EXPECT_EQ(m_view->GetAxes().start, kHourStart);
    // The year level charts every day of a leap year; its grid has no thick line.
    m_view->OnZoomOut();
    m_view->OnZoomOut();
    m_view->OnZoomOut();
    m_view->OnZoomOut();
    EXPECT_EQ(m_view->GetAxes().length, 366 * 86400);
    EXPECT_GT(m_view->GetAxes().thickPeriod, m_view->GetAxes().xDivisions);
}

// A record freed while the view was hidden must not be read when it is shown or resized.
TEST_F(TimeView, CurrentRecordRemovedWhileHiddenIsForgotten) {
    Add(kHourStart + 600, 10);
    CImageEntry* current = Add(kHourStart + 1200, 10);
    MakeView(kHourStart + 3000);
    m_view->SelectImage(current);
    m_view->Hide();
    m_doc.NotifyViews(nullptr, HINT_IMAGEREMOVED, current);
    m_doc.RemoveImage(1);
    CImageEntry* loud = Add(kHourStart + 1500, 400);
    m_doc.NotifyViews(nullptr, HINT_IMAGEADDED, loud);
    EXPECT_EQ(m_view->GetCurrentRecord(), nullptr);
    EXPECT_EQ(m_view->GetLargestCounter(), 10u);
    m_view->Show();
    m_view->SetSize(0, 0, 800, 500);
    wxYield();
    Draw();
    EXPECT_EQ(m_view->GetLargestCounter(), 400u);
}

TEST_F(TimeView, RescanForgetsTheCurrentRecordEvenWhileHidden) {
    CImageEntry* current = Add(kHourStart + 1200, 10);
    MakeView(kHourStart + 3000);
    m_view->SelectImage(current);
    m_view->Hide();
    m_doc.NotifyViews(nullptr, 0, nullptr);
    m_doc.RemoveImage(0);
    EXPECT_EQ(m_view->GetCurrentRecord(), nullptr);
    m_view->Show();
    m_view->SetSize(0, 0, 700, 400);
    wxYield();
    Draw();
}

TEST_F(TimeView, DrawingLeavesTheProcessLocaleAlone) {
    std::setlocale(LC_ALL, "C");
    const std::string before = std::setlocale(LC_ALL, nullptr);
    Add(kHourStart + 1200, 10);
    MakeView(kHourStart + 3000);
    Draw();
    m_view->OnZoomOut();
    Draw();
    EXPECT_EQ(std::setlocale(LC_ALL, nullptr), before);
}

TEST_F(TimeView, DeleteMarksTheSelectionAndRestartsTheWorker) {
    CImageEntry* small = Add(kHourStart + 1200, 10);
    CImageEntry* chosen = Add(kHourStart + 1300, 30);
    MakeView(kHourStart + 3000);
    EXPECT_EQ(m_view->GetLargestCounter(), 30u);
    chosen->m_selected = true;
    m_view->OnDelete();
    EXPECT_TRUE(chosen->m_flags.load() & IEF_DELETE);
    EXPECT_FALSE(small->m_flags.load() & IEF_DELETE);
    EXPECT_EQ(m_view->GetLargestCounter(), 100u);
    EXPECT_TRUE(m_doc.m_restartWorker.Wait(std::chrono::milliseconds(0)));
    m_view->OnSelectAll();
    EXPECT_TRUE(small->m_selected);
}

TEST_F(TimeView, PrintsOnePageWithoutGradientInTheScreenProportions) {
    Add(kHourStart + 1800, 50);
    MakeView(kHourStart + 3000);
    // The screen's chart, drawn here: the display's own paint may come late on a loaded machine.
    Draw();
    ASSERT_EQ(m_view->GetChartRect(), (ChartRect{35, 20, 965, 550}));
    std::unique_ptr<wxPrintout> printout(m_view->OnPreparePrinting());
    int minPage = 0, maxPage = 0, from = 0, to = 0;
    printout->GetPageInfo(&minPage, &maxPage, &from, &to);
    EXPECT_EQ(minPage, 1);
    EXPECT_EQ(maxPage, 1);
    EXPECT_FALSE(printout->HasPage(2));

    wxBitmap page(1200, 1800, 24);
    wxMemoryDC dc(page);
    dc.SetBackground(*wxWHITE_BRUSH);
    dc.Clear();
    m_view->OnPrint(dc, ChartRect{0, 0, 1200, 1800}, 96);
    dc.SelectObject(wxNullBitmap);
    const wxImage image = page.ConvertToImage();
    // 1000 by 600 fitted into 1200 wide: 720 high, centred from y 540.
    EXPECT_EQ(Pixel(image, 600, 545), *wxWHITE);
    EXPECT_EQ(Pixel(image, 600, 300), *wxWHITE);
    // The bar stands at the middle of the printed chart, whose base is 540 + 720 - 20 - 2 * unit.
    EXPECT_EQ(Pixel(image, 600, 1100), wxColour(255, 0, 0));
    // The screen's chart is kept for the mouse.
    EXPECT_EQ(m_view->GetChartRect(), (ChartRect{35, 20, 965, 550}));
}

// The frame routes the menu's, the tool bar's and Ctrl+P's printing by the commands' numbers.
TEST_F(TimeView, PrintingCommandsOfTheMenuToolBarAndKeysReachTheChart) {
    Add(kHourStart + 1800, 50);
    MakeView(kHourStart + 3000);
    qm::test::ModalDialogLog dialogs;
    wxCommandEvent print(wxEVT_MENU, ID_FILE_PRINT);
    EXPECT_TRUE(m_view->GetEventHandler()->ProcessEvent(print));
    EXPECT_EQ(dialogs.titles.size(), 1u) << "the print dialog was asked for";

    const std::set<wxWindow*> before(wxTopLevelWindows.begin(), wxTopLevelWindows.end());
    wxCommandEvent preview(wxEVT_MENU, ID_FILE_PRINT_PREVIEW);
    EXPECT_TRUE(m_view->GetEventHandler()->ProcessEvent(preview));
    wxPreviewFrame* shown = nullptr;
    for (wxWindow* window : wxTopLevelWindows) {
        if (!before.count(window)) {
            shown = dynamic_cast<wxPreviewFrame*>(window);
        }
    }
    ASSERT_TRUE(shown);
    shown->Close(true);
    wxYield();
}

// The printout the print command hands to the printer, drawn into a PDF page: one page, the
// chart's texts as text and its bar in red.
TEST_F(TimeView, PrintedChartIsOnePdfPageWithItsTextsAndBars) {
    Add(kHourStart + 1800, 50);
    MakeView(kHourStart + 3000);
    qm::test::TempDir dir;
    const std::string pdf = (dir / "chart.pdf").string();
    constexpr int kWidth = 595;
    constexpr int kHeight = 842;
    qm::test::DrawPdfPages(pdf, kWidth, kHeight, 72, [&](wxDC& dc, int) {
        std::unique_ptr<wxPrintout> printout(m_view->OnPreparePrinting());
        printout->SetDC(&dc);
        printout->SetPageSizePixels(kWidth, kHeight);
        printout->SetPPIPrinter(72, 72);
        printout->SetPPIScreen(72, 72);
        printout->OnPreparePrinting();
        EXPECT_TRUE(printout->HasPage(1));
        EXPECT_TRUE(printout->OnPrintPage(1));
        return false;
    });

    EXPECT_EQ(qm::test::PdfPageCount(pdf), 1);
    const std::string text = qm::test::PopplerOutput({"pdftotext", pdf, "-"});
    EXPECT_NE(text.find(qm::LoadString(IDS_LEGEND_MOTION)), std::string::npos) << text;
    const wxImage page = qm::test::RenderPdfPage(pdf, 1, (dir / "page").string());
    int red = 0;
    for (int y = 0; y < page.GetHeight(); ++y) {
        for (int x = 0; x < page.GetWidth(); ++x) {
            red += page.GetRed(x, y) > 200 && page.GetGreen(x, y) < 60 && page.GetBlue(x, y) < 60;
        }
    }
    EXPECT_GT(red, 20) << "the bar is drawn";
    EXPECT_EQ(Pixel(page, 2, 2), *wxWHITE) << "no gradient on paper";
}

// A close asked while the chart's popup menu runs its own loop would take the view away under
// it: the close takes the menu down and comes once the menu's loop has returned.
TEST_F(TimeView, ACloseAskedWhileThePopupMenuRunsComesAfterTheMenu) {
    MakeView(kHourStart + 3000);
    const qm::test::PopupMenuClose close = qm::test::CloseDuringPopupMenu(*m_view, *m_frame, [&] {
        wxMouseEvent click(wxEVT_RIGHT_DOWN);
        click.SetPosition(wxPoint(500, 300));
        m_view->GetEventHandler()->ProcessEvent(click);
    });
    EXPECT_TRUE(close.putOff);
    EXPECT_TRUE(close.tookMenuDown);
    EXPECT_TRUE(close.cameAfter);
}

// Create AVI of the chart (its menu and its own popup send the same command) writes the
// selected records' pictures in the camera's order, as ffprobe reads the file.
TEST_F(TimeView, CreateAviWritesTheSelectedPicturesAsOneFrameEach) {
    qm::gui::WxDispatch dispatch;
    qm::test::TempDir images;
    m_doc.Records().Edit([&](CCameraRecordSet& records) {
        records.m_captureSettings.m_imageDir = images.Path().string() + "/";
    });
    // Three snapshots in the hour charted, at 14:10, 14:20 and 14:30, read as the camera reads
    // its folder.
    const char* const colours[] = {"red", "lime", "blue"};
    for (int i = 0; i < 3; ++i) {
        const std::string name = "us_24-07-10_14-" + std::to_string(i + 1) + "0-00.jpg";
        qm::RunChildProcess({"convert", "-size", "64x48", std::string("xc:") + colours[i],
                             (images / name).string()},
                            "", std::chrono::seconds(20));
    }
    m_doc.ScanImageFolder("", nullptr);
    while (m_doc.OnIdle()) {
    }
    const auto& records = m_doc.GetImages();
    ASSERT_EQ(records.size(), 3u);
    records[0]->m_selected = true;
    records[2]->m_selected = true;
    MakeView(kHourStart + 3000);

    int questions = 0;
    qm::ProgramServices services;
    services.user.messageBox = [&](const std::string&, UINT) { return ++questions, qm::IDYES; };
    qm::test::ScopedProgramServices wired(services);
    qm::test::FakeProgram opener("xdg-open", R"(echo "$1" >> "$(dirname "$0")/opened")");
    const std::string avi = (images / "chart.avi").string();
    qm::test::ModalDialogLog dialogs;
    SetCreateAviTarget(avi);
    dialogs.answer = [&](wxDialog& dialog) {
        if (auto* create = dynamic_cast<CCreateAviDlg*>(&dialog)) {
            create->CallAfter([create] { create->OnOK(); });
        }
        return static_cast<int>(wxID_NONE);
    };
    wxCommandEvent command(wxEVT_MENU, MenuIdOf(ID_CREATE_AVI));
    EXPECT_TRUE(m_view->GetEventHandler()->ProcessEvent(command));
    SetCreateAviTarget({});
    EXPECT_EQ(dialogs.titles.size(), 1u) << "the Create AVI dialog, and no save dialog";
    EXPECT_EQ(questions, 1) << "two pictures are few enough to be confirmed";
    const auto probe = qm::test::ProbeAvi(avi);
    EXPECT_EQ(qm::test::PacketTimes(probe, 0).size(), 2u);
    const std::vector<std::uint8_t> first = qm::test::DecodeFirstFrameBgr(avi);
    ASSERT_GE(first.size(), 3u);
    EXPECT_GT(first[2], 200) << "the red picture, the older one, comes first";
    qm::test::RunEventsUntil([&] { return !opener.Read("opened").empty(); },
                             std::chrono::seconds(60), qm::test::IdleHandlers::Run);
    EXPECT_EQ(opener.Read("opened"), avi + "\n");
}

} // namespace
