#include "engine/app_services.h"
#include "engine/error_log.h"
#include "engine/status_text.h"
#include "image_worker_view.h"
#include "platform/tick_clock.h"

#include <cerrno>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <map>
#include <regex>
#include <set>

namespace {

using qm::test::WorkerCamera;

constexpr std::time_t kNow = 1734141786; // 2024-12-14 02:03:06 UTC
constexpr std::time_t kDay = 24 * 3600;

// The program folder's error log is shared by every test of the run.
int CountLogLines(const std::string& text) {
    std::ifstream log(CAppServices::GetAppDir() + "QLM_Err.log");
    int count = 0;
    for (std::string line; std::getline(log, line);) {
        count += line.find(text) != std::string::npos;
    }
    return count;
}

class ImageWorker : public ::testing::Test {
protected:
    ImageWorker() {
        setenv("TZ", "UTC", 1);
        tzset();
        qm::SetTimeSource([] { return kNow; });
        m_camera.Doc().Records().Edit([&](CCameraRecordSet& records) {
            CEventSettings& events = records.m_eventSettings;
            events.m_limitTimerPictures = FALSE;
            events.m_freeSpaceMinimum = 0;
        });
    }
    ~ImageWorker() override {
        m_camera.StopWorker();
        qm::SetTimeSource({});
    }

    // A picture saved to its file, as the alarm engine leaves it with buffer type 0.
    CImageEntry* AddSaved(int eventType, std::time_t time, std::uint16_t flags = 0) {
        auto entry = m_camera.NewPicture(eventType, time, 16, 16);
        entry->Save(FMT_JPG);
        return m_camera.Add(std::move(entry), flags);
    }

    size_t Count() { return m_camera.Doc().GetImages().size(); }

    // Runs the worker until the records stop changing: two idle debug lines in a row.
    void RunToRest() {
        m_camera.m_host.m_debug = TRUE;
        m_status.m_lines.clear();
        m_camera.StartWorker();
        // Idle, and the last pass changed nothing.
        ASSERT_TRUE(m_camera.RunUntil([&] {
            const auto& lines = m_status.m_lines;
            return lines.size() >= 2 && lines.back().find("Rest: 0,") != std::string::npos &&
                   lines.back() == lines[lines.size() - 2];
        }));
        m_camera.StopWorker();
    }

    struct StatusView : qm::MessageTarget {
        LRESULT OnMessage(UINT message, WPARAM wParam, LPARAM) override {
            if (message == UM_SETSTATUSTEXT) {
                m_lines.push_back(*reinterpret_cast<const std::string*>(wParam));
            }
            return 0;
        }
        std::vector<std::string> m_lines;
    };

    WorkerCamera m_camera;
    StatusView m_status;
    qm::WindowHandle m_statusHandle{m_status};
    struct StatusWindow {
        explicit StatusWindow(HWND window) { SetStatusWindow(window); }
        ~StatusWindow() { SetStatusWindow(nullptr); }
    } m_statusWindow{m_statusHandle.Get()};
};

TEST_F(ImageWorker, PriorityFollowsTheBacklogOf300PendingPictures) {
    for (int i = 0; i < 300; ++i) {
        auto entry = m_camera.NewPicture(EVT_MOTION, kNow - i, 16, 16);
        m_camera.Add(std::move(entry), IEF_SAVEPENDING);
    }
    RunToRest();

    // Each line: "LastToDo: p, Rest: r, ListSize: n, Thread: c". A pass saves several pictures,
    // so the rest falls in steps; each pass's class is the one its rest calls for.
    const std::regex line(R"(Rest: (-?\d+), ListSize: \d+, Thread: (-?\d+))");
    std::vector<int> classes;
    for (const std::string& text : m_status.m_lines) {
        std::smatch match;
        ASSERT_TRUE(std::regex_search(text, match, line)) << text;
        const int rest = std::stoi(match[1]);
        const int priorityClass = std::stoi(match[2]);
        EXPECT_EQ(priorityClass, rest > 200 ? 2 : rest > 100 ? 1 : rest > 50 ? 0 : -1) << text;
        if (classes.empty() || classes.back() != priorityClass) {
            classes.push_back(priorityClass);
        }
    }
    ASSERT_FALSE(m_status.m_lines.empty());
    EXPECT_NE(m_status.m_lines.front().find("Rest: 301,"), std::string::npos);
    EXPECT_EQ(classes, (std::vector<int>{2, 1, 0, -1}));
    for (const auto& entry : m_camera.Doc().GetImages()) {
        EXPECT_EQ(entry->m_flags.load(), 0);
        EXPECT_EQ(entry->m_format, FMT_JPG);
    }
}

// A pass saves several pictures, each file synced as it is written, and reports them only once
// their folder is synced too: by then each is in its final file and a raw file it replaced is
// gone.
TEST_F(ImageWorker, APassReportsSeveralSavedPicturesEachInItsFinalFile) {
    std::vector<std::string> raw;
    for (int i = 0; i < 20; ++i) {
        auto entry = m_camera.NewPicture(EVT_MOTION, kNow - 100 + i, 16, 16);
        ASSERT_TRUE(entry->Save(FMT_BMP));
        raw.push_back(entry->GetFullPath());
        m_camera.Add(std::move(entry), IEF_OVERLAYPENDING | IEF_SAVEPENDING);
    }
    std::vector<size_t> passOfReport;
    std::vector<std::string> problems;
    m_camera.m_view.m_onRedraw = [&](const CImageEntry& record) {
        passOfReport.push_back(m_status.m_lines.size());
        if (record.m_format != FMT_JPG || !std::filesystem::exists(record.GetFullPath())) {
            problems.push_back("not in its file: " + record.GetFullPath());
        }
        const std::string bitmap =
            std::filesystem::path(record.GetFullPath()).replace_extension(".bmp").string();
        if (std::filesystem::exists(bitmap)) {
            problems.push_back("raw file still there: " + bitmap);
        }
    };
    RunToRest();
    EXPECT_TRUE(problems.empty()) << problems.front();
    ASSERT_EQ(passOfReport.size(), 20u);
    // Pictures reported before the same debug line were saved in the same pass.
    std::map<size_t, int> picturesPerPass;
    for (size_t pass : passOfReport) {
        ++picturesPerPass[pass];
    }
    EXPECT_LT(picturesPerPass.size(), 20u);
    for (const std::string& path : raw) {
        EXPECT_FALSE(std::filesystem::exists(path)) << path;
    }
}

// An idle worker does not ask the list view for the records while they stay as they were: it
// asks when one was added, takes only the new one, and its own removals keep its copy in step.
TEST_F(ImageWorker, TheRecordsAreAskedForOnlyWhenTheyChanged) {
    m_camera.Doc().Records().Edit([&](CCameraRecordSet& records) {
        CEventSettings& events = records.m_eventSettings;
        events.m_limitMotionPictures = TRUE;
        events.m_motionPicturesKept = 3;
    });
    for (int i = 0; i < 3; ++i) {
        AddSaved(EVT_MOTION, kNow - 100 + i);
    }
    m_camera.m_host.m_debug = TRUE;
    m_camera.StartWorker();
    ASSERT_TRUE(m_camera.RunUntil([&] { return m_status.m_lines.size() >= 6; }));
    EXPECT_EQ(m_camera.m_view.m_listRequests, 1);

    auto entry = m_camera.NewPicture(EVT_MOTION, kNow - 10, 16, 16);
    CImageEntry* added = m_camera.Add(std::move(entry), IEF_SAVEPENDING);
    ASSERT_TRUE(m_camera.RunUntil(
        [&] { return added->m_format == FMT_JPG && !m_camera.m_view.m_deleted.empty(); }));
    const size_t linesAfterWork = m_status.m_lines.size();
    ASSERT_TRUE(m_camera.RunUntil([&] { return m_status.m_lines.size() >= linesAfterWork + 5; }));
    m_camera.StopWorker();
    EXPECT_EQ(m_camera.m_view.m_listRequests, 2);
    EXPECT_EQ(Count(), 3u);
    EXPECT_NE(m_status.m_lines.back().find("qv: 3,"), std::string::npos) << m_status.m_lines.back();
}

// An idle worker rests until something gives it work. With its own look after a while put out
// of reach, any pass it makes is one it was woken for: none while nothing changes, one for a
// picture added, and the stop ends its rest.
TEST_F(ImageWorker, AnIdleWorkerRestsUntilAPictureIsAddedOrItIsStopped) {
    m_camera.m_host.m_idleWait = std::chrono::hours(24);
    AddSaved(EVT_MOTION, kNow - 100);
    // The records' changes so far were before the worker started.
    m_camera.Doc().WaitForWorkerWake(std::chrono::milliseconds(0));
    m_camera.m_host.m_debug = TRUE;
    m_camera.StartWorker();
    // The first pass asks for the records; its progress line follows its rest.
    ASSERT_TRUE(m_camera.RunUntil([&] { return m_camera.m_view.m_listRequests == 1; }));
    const auto spellEnd = std::chrono::steady_clock::now() + std::chrono::milliseconds(500);
    ASSERT_TRUE(m_camera.RunUntil([&] { return std::chrono::steady_clock::now() > spellEnd; }));
    EXPECT_TRUE(m_status.m_lines.empty());

    auto entry = m_camera.NewPicture(EVT_MOTION, kNow - 10, 16, 16);
    CImageEntry* added = m_camera.Add(std::move(entry), IEF_SAVEPENDING);
    ASSERT_TRUE(m_camera.RunUntil([&] { return m_camera.m_view.m_redrawn == 1; }));
    EXPECT_EQ(added->m_format, FMT_JPG);
    EXPECT_EQ(added->m_flags.load(), 0);
    EXPECT_TRUE(std::filesystem::exists(added->GetFullPath()));
    m_camera.StopWorker();
    EXPECT_EQ(m_camera.m_view.m_listRequests, 2);
}

TEST_F(ImageWorker, DeletionByAgeStopsAtTheFirstYoungOrBusyPicture) {
    m_camera.Doc().Records().Edit([&](CCameraRecordSet& records) {
        CEventSettings& events = records.m_eventSettings;
        events.m_deleteByAge = TRUE;
        events.m_maximumAge = 60;
    });
    AddSaved(EVT_MOTION, kNow - 91 * kDay);
    AddSaved(EVT_MOTION, kNow - 61 * kDay);
    AddSaved(EVT_MOTION, kNow - 60 * kDay - 5 * 3600); // 60 whole days: stays
    AddSaved(EVT_MOTION, kNow - 70 * kDay);
    RunToRest();
    EXPECT_EQ(m_camera.m_view.m_deleted.size(), 2u);
    EXPECT_EQ(Count(), 2u);
}

TEST_F(ImageWorker, APictureQueuedForMailHoldsTheOlderOnesBehindIt) {
    m_camera.Doc().Records().Edit([&](CCameraRecordSet& records) {
        CEventSettings& events = records.m_eventSettings;
        events.m_deleteByAge = TRUE;
        events.m_maximumAge = 60;
    });
    AddSaved(EVT_MOTION, kNow - 90 * kDay, IEF_MAILPENDING);
    AddSaved(EVT_MOTION, kNow - 100 * kDay);
    RunToRest();
    EXPECT_TRUE(m_camera.m_view.m_deleted.empty());
    EXPECT_EQ(Count(), 2u);
}

struct CountCase {
    const char* name;
    int eventType;
    int pictures;
    int kept;
    std::uint16_t flagOfOldest;
};

void PrintTo(const CountCase& c, std::ostream* out) {
    *out << c.name;
}

class ImageWorkerCountLimit : public ImageWorker,
                              public ::testing::WithParamInterface<CountCase> {};

TEST_P(ImageWorkerCountLimit, KeepsTheNewestPicturesWithoutFlags) {
    const CountCase& test = GetParam();
    m_camera.Doc().Records().Edit([&](CCameraRecordSet& records) {
        CEventSettings& events = records.m_eventSettings;
        events.m_limitMotionPictures = test.eventType == EVT_MOTION;
        events.m_motionPicturesKept = test.kept;
        events.m_limitTimerPictures = test.eventType == EVT_TIMER;
        events.m_timerPicturesKept = test.kept;
    });
    m_camera.Doc().Records().Edit([&](CCameraRecordSet& records) {
        records.m_switchSettings.m_triggerPicturesKept =
            test.eventType == EVT_TRIGGER ? test.kept : 0;
    });

    std::vector<std::string> names;
    for (int i = 0; i < test.pictures; ++i) {
        CImageEntry* record = AddSaved(test.eventType, kNow - (test.pictures - i) * 60,
                                       i == 0 ? test.flagOfOldest : 0);
        names.push_back(record->GetRelativePath());
    }
    RunToRest();

    const int excess = test.pictures - test.kept;
    ASSERT_EQ(static_cast<int>(m_camera.m_view.m_deleted.size()), excess) << test.name;
    // Oldest first, skipping a picture that still has work.
    const int firstDeleted = test.flagOfOldest ? 1 : 0;
    for (int i = 0; i < excess; ++i) {
        EXPECT_EQ(m_camera.m_view.m_deleted[i], names[firstDeleted + i]) << test.name;
    }
    EXPECT_EQ(m_camera.Doc().GetImageCountOfType(test.eventType), test.kept) << test.name;
}

INSTANTIATE_TEST_SUITE_P(
    Retention, ImageWorkerCountLimit,
    ::testing::Values(CountCase{"motion101", EVT_MOTION, 101, 100, 0},
                      CountCase{"tenExcessTriggers", EVT_TRIGGER, 13, 3, 0},
                      CountCase{"timerOldestUploaded", EVT_TIMER, 12, 10, IEF_UPLOADED},
                      CountCase{"timerOldestToUpload", EVT_TIMER, 12, 10, IEF_UPLOAD}),
    [](const auto& info) { return std::string(info.param.name); });

// The pictures of the published page carry upload marks and stay. With the upload on, a new
// picture waiting for a page stays too, and so does one among the newest the limit keeps; with
// it off, the new pictures go as the oldest without a flag.
TEST_F(ImageWorker, WithAnUploadOnTheCountLimitTakesNoPictureNewerThanOneItKeeps) {
    struct Case {
        BOOL uploadOn;
        bool awaitingPage;
        std::vector<int> kept; // of the four published and three new pictures, oldest first
    };
    for (const Case& c : {Case{TRUE, true, {0, 1, 2, 3, 4, 5, 6}},
                          Case{TRUE, false, {0, 1, 2, 3, 5, 6}}, Case{FALSE, true, {0, 1, 2, 3}}}) {
        SCOPED_TRACE(std::string(c.uploadOn ? "upload on" : "upload off") +
                     (c.awaitingPage ? ", waiting for a page" : ""));
        m_camera.Doc().Records().Edit([&](CCameraRecordSet& records) {
            records.m_eventSettings.m_limitTimerPictures = TRUE;
            records.m_eventSettings.m_timerPicturesKept = 2;
            records.m_uploadSettings.m_uploadOn = c.uploadOn;
        });
        std::vector<std::string> names;
        for (int picture = 0; picture < 7; ++picture) {
            CImageEntry* record =
                AddSaved(EVT_TIMER, kNow - 100 + picture * 10, picture < 4 ? IEF_UPLOADED : 0);
            record->m_awaitingPage.store(picture >= 4 && c.awaitingPage);
            names.push_back(record->GetRelativePath());
        }
        RunToRest();
        std::vector<std::string> kept;
        for (int picture : c.kept) {
            kept.push_back(names[picture]);
        }
        std::vector<std::string> left;
        for (const auto& record : m_camera.Doc().GetImages()) {
            left.push_back(record->GetRelativePath());
        }
        EXPECT_EQ(left, kept);
        for (const auto& record : m_camera.Doc().GetImages()) {
            record->m_flags.store(IEF_DELETE);
        }
        RunToRest();
        m_camera.m_view.m_deleted.clear();
    }
}

// "Save Last Only" counts motion and inactivity pictures as one kind: the oldest of either goes
// first, a picture with work left is passed over, other kinds are not touched.
TEST_F(ImageWorker, MotionAndInactivityPicturesShareOneCountLimit) {
    m_camera.Doc().Records().Edit([&](CCameraRecordSet& records) {
        CEventSettings& events = records.m_eventSettings;
        events.m_limitMotionPictures = TRUE;
        events.m_motionPicturesKept = 3;
    });
    const std::pair<int, std::uint16_t> pictures[] = {
        {EVT_INACTIVITY, 0}, {EVT_MOTION, IEF_MAILPENDING},
        {EVT_TIMER, 0},      {EVT_INACTIVITY, 0},
        {EVT_MOTION, 0},     {EVT_TRIGGER, 0},
        {EVT_MOTION, 0}};
    std::vector<std::string> names;
    for (size_t i = 0; i < std::size(pictures); ++i) {
        const auto [eventType, flags] = pictures[i];
        names.push_back(AddSaved(eventType, kNow - 100 + static_cast<std::time_t>(i), flags)
                            ->GetRelativePath());
    }
    RunToRest();
    EXPECT_EQ(m_camera.m_view.m_deleted, (std::vector<std::string>{names[0], names[3]}));
    EXPECT_EQ(m_camera.Doc().GetImageCountOfType(EVT_MOTION) +
                  m_camera.Doc().GetImageCountOfType(EVT_INACTIVITY),
              3);
    EXPECT_EQ(Count(), 5u);
}

// An upload that runs until the test ends it, sending the pictures the test names.
class FakeUploadJob : public CUploadJob {
public:
    struct State {
        std::atomic<bool> running{false};
        // Whether it starts when asked.
        std::atomic<bool> starts{true};
        std::vector<std::uint64_t> sending;
        std::atomic<std::chrono::milliseconds> limit{std::chrono::hours(1)};
    };
    explicit FakeUploadJob(State& state) : m_state(state) {}
    BOOL StartUpload() override {
        if (!m_state.starts.load()) {
            return FALSE;
        }
        m_state.running.store(true);
        return TRUE;
    }
    BOOL IsRunning() const override { return m_state.running.load() ? TRUE : FALSE; }
    std::vector<std::uint64_t> GetPicturesInTransfer() const override { return m_state.sending; }
    std::chrono::milliseconds GetTransferTimeLimit() const override { return m_state.limit.load(); }

private:
    State& m_state;
};

// While an upload runs, the pictures it does not send go on time, whether the count limit or
// the user deleted them. Those it sends stay until it ends, or until they waited one transfer's
// time limit while it still runs; no newer picture goes in their place.
TEST_F(ImageWorker, AnUploadKeepsOnlyThePicturesItSendsAndThoseForOneTransferTimeLimitAtMost) {
    for (const bool uploadEnds : {true, false}) {
        SCOPED_TRACE(uploadEnds ? "the upload ends" : "the time limit passes");
        FakeUploadJob::State upload;
        CActionTransports transports;
        transports.makeUploadJob = [&](CCameraContext&, CActionTransports::ConnectionRelease) {
            return std::make_unique<FakeUploadJob>(upload);
        };
        InstallActionTransports(transports);
        WorkerCamera camera;
        camera.Doc().Records().Edit([&](CCameraRecordSet& records) {
            records.m_eventSettings.m_freeSpaceMinimum = 0;
            records.m_eventSettings.m_limitTimerPictures = TRUE;
            records.m_eventSettings.m_timerPicturesKept = 1;
            records.m_uploadSettings.m_uploadOn = TRUE;
        });
        camera.Doc().m_actionHandler.SetUploadDue();
        auto add = [&](int eventType, std::time_t time, std::uint16_t flags = 0) {
            auto entry = camera.NewPicture(eventType, time, 16, 16);
            entry->Save(FMT_JPG);
            return camera.Add(std::move(entry), flags);
        };
        // The worker's first record starts the upload, which sends the oldest timer picture
        // and a picture the user deleted.
        add(EVT_SNAPSHOT, kNow - 200, IEF_ACTIONSPENDING);
        const CImageEntry* sentTimer = add(EVT_TIMER, kNow - 100);
        const std::string timer1 = add(EVT_TIMER, kNow - 99)->GetRelativePath();
        const std::string timer2 = add(EVT_TIMER, kNow - 98)->GetRelativePath();
        const std::string newest = add(EVT_TIMER, kNow - 97)->GetRelativePath();
        const CImageEntry* sentDeleted = add(EVT_MOTION, kNow - 96, IEF_DELETE);
        const std::string deleted = add(EVT_MOTION, kNow - 95, IEF_DELETE)->GetRelativePath();
        const std::string sent[] = {sentTimer->GetRelativePath(), sentDeleted->GetRelativePath()};
        upload.sending = {sentTimer->m_id, sentDeleted->m_id};

        camera.m_host.m_debug = TRUE;
        m_status.m_lines.clear();
        camera.StartWorker();
        ASSERT_TRUE(camera.RunUntil([&] { return camera.m_view.m_deleted.size() == 3; }));
        // The worker rests with the two pictures the upload sends still there.
        const size_t linesAtRest = m_status.m_lines.size();
        ASSERT_TRUE(camera.RunUntil([&] { return m_status.m_lines.size() > linesAtRest + 3; }));
        using Names = std::set<std::string>;
        EXPECT_EQ(Names(camera.m_view.m_deleted.begin(), camera.m_view.m_deleted.end()),
                  (Names{deleted, timer1, timer2}));
        EXPECT_EQ(camera.Doc().GetImages().size(), 4u);
        EXPECT_TRUE(std::filesystem::exists(camera.Dir() + newest));

        if (uploadEnds) {
            upload.running.store(false);
        } else {
            upload.limit.store(std::chrono::milliseconds(0));
        }
        ASSERT_TRUE(camera.RunUntil([&] { return camera.m_view.m_deleted.size() == 5; }));
        camera.StopWorker();
        EXPECT_EQ(Names(camera.m_view.m_deleted.begin() + 3, camera.m_view.m_deleted.end()),
                  Names(std::begin(sent), std::end(sent)));
        EXPECT_EQ(upload.running.load(), !uploadEnds);
        EXPECT_EQ(camera.Doc().GetImageCountOfType(EVT_TIMER), 1);
        EXPECT_TRUE(std::filesystem::exists(camera.Dir() + newest));
        InstallActionTransports({});
    }
}

// A new picture waits for a page only while an upload runs that may show it. An upload that
// cannot start, without a rate limit to wait out, leaves no page to come: the count limit keeps
// the timer pictures within the limit rather than every picture since.
TEST_F(ImageWorker, ANewPictureWaitsForAPageOnlyWhileAnUploadRuns) {
    FakeUploadJob::State upload;
    CActionTransports transports;
    transports.makeUploadJob = [&](CCameraContext&, CActionTransports::ConnectionRelease) {
        return std::make_unique<FakeUploadJob>(upload);
    };
    transports.dialIn = [](CCameraContext&) { return FALSE; };
    InstallActionTransports(transports);
    struct Case {
        const char* name;
        BOOL overDialUp;
        bool starts;
        int kept;
    };
    for (const Case& c : {Case{"the dial-up fails", TRUE, true, 2},
                          Case{"the upload does not start", FALSE, false, 2},
                          Case{"the upload runs", FALSE, true, 6}}) {
        SCOPED_TRACE(c.name);
        upload.starts.store(c.starts);
        m_camera.Doc().Records().Edit([&](CCameraRecordSet& records) {
            records.m_eventSettings.m_limitTimerPictures = TRUE;
            records.m_eventSettings.m_timerPicturesKept = 2;
            records.m_uploadSettings.m_uploadOn = TRUE;
            records.m_uploadSettings.m_rateLimitOn = FALSE;
            records.m_uploadSettings.m_overDialUp = c.overDialUp;
        });
        for (int picture = 0; picture < 6; ++picture) {
            m_camera.Doc().m_actionHandler.ProcessImage(
                m_camera.NewPicture(EVT_TIMER, kNow - 100 + picture * 10, 16, 16).release());
        }
        RunToRest();
        EXPECT_EQ(m_camera.Doc().GetImageCountOfType(EVT_TIMER), c.kept);
        const auto files = std::distance(std::filesystem::directory_iterator(m_camera.Dir()),
                                         std::filesystem::directory_iterator());
        EXPECT_EQ(files, c.kept);
        upload.running.store(false);
        for (const auto& record : m_camera.Doc().GetImages()) {
            record->m_flags.store(IEF_DELETE);
        }
        RunToRest();
        m_camera.m_view.m_deleted.clear();
    }
    m_camera.Doc().m_actionHandler.DeleteUploadJob();
    InstallActionTransports({});
}

TEST_F(ImageWorker, AFailedPassIsLoggedStopsMonitoringAndTheWorkerCanStartAgain) {
    struct VideoPane : qm::MessageTarget {
        LRESULT OnMessage(UINT message, WPARAM wParam, LPARAM) override {
            m_commands.push_back(message == WM_COMMAND ? static_cast<int>(wParam) : -1);
            return 0;
        }
        std::vector<int> m_commands;
    } pane;
    qm::WindowHandle paneHandle(pane);
    m_camera.m_host.m_videoPane = paneHandle.Get();

    m_camera.Doc().Records().Edit([&](CCameraRecordSet& records) {
        CEventSettings& events = records.m_eventSettings;
        events.m_netSend = TRUE;
        events.m_netSendRateLimitOn = FALSE;
    });
    CActionTransports transports;
    transports.sendNetMessage = [](const std::string&, const std::vector<std::string>&) -> BOOL {
        throw std::runtime_error("transport failed");
    };
    InstallActionTransports(transports);
    AddSaved(EVT_MOTION, kNow - 10, IEF_ACTIONSPENDING);
    const std::string logged = "ConvertImages failed: transport failed";
    const int logLinesBefore = CountLogLines(logged);
    m_camera.StartWorker();
    ASSERT_TRUE(m_camera.RunUntil([&] { return m_camera.m_host.m_ended.load(); }));
    m_camera.m_worker.Join();
    m_camera.m_queue.RunPending();
    EXPECT_EQ(pane.m_commands, std::vector<int>{static_cast<int>(ID_MONITOR_STOP)});
    EXPECT_EQ(CountLogLines(logged), logLinesBefore + 1);

    InstallActionTransports({});
    RunToRest();
    EXPECT_EQ(m_camera.Doc().GetImages().front()->m_flags.load(), 0);
}

TEST_F(ImageWorker, StopsWhileItWaitsForTheListView) {
    AddSaved(EVT_MOTION, kNow - 10, IEF_ACTIONSPENDING);
    m_camera.StartWorker();
    // The worker's first send waits for this thread, which stops and joins it instead of
    // answering; the join answers the send, and the worker ends.
    m_camera.StopWorker();
    EXPECT_FALSE(m_camera.m_worker.IsRunning());
}

TEST_F(ImageWorker, ADiskBelowTheMinimumIsReportedToTheListViewAndTheWorkGoesOn) {
    m_camera.Doc().Records().Edit([&](CCameraRecordSet& records) {
        records.m_eventSettings.m_freeSpaceMinimum = std::numeric_limits<int>::max();
    });
    auto entry = m_camera.NewPicture(EVT_MOTION, kNow - 10, 16, 16);
    CImageEntry* record = m_camera.Add(std::move(entry), IEF_SAVEPENDING);
    RunToRest();
    ASSERT_FALSE(m_camera.m_view.m_diskFull.empty());
    EXPECT_EQ(record->m_format, FMT_JPG);
}

// With no free-space minimum to stop the camera first, pictures that cannot be written (a full
// disk; here a file size limit) leave the list instead of standing for files that are not there,
// and the user hears of it once, until a picture could be written again.
TEST_F(ImageWorker, PicturesThatCannotBeWrittenLeaveTheListAndAreToldOnceUntilOneIsWritten) {
    auto addPending = [&](std::time_t time) {
        return m_camera.Add(m_camera.NewPicture(EVT_TIMER, time, 16, 16), IEF_SAVEPENDING);
    };
    {
        qm::test::FileSizeLimit full;
        for (int second = 0; second < 3; ++second) {
            addPending(kNow - 10 + second);
        }
        RunToRest();
    }
    EXPECT_EQ(Count(), 0u);
    EXPECT_EQ(m_camera.m_view.m_deleted.size(), 3u);
    EXPECT_EQ(m_camera.m_view.m_saveFailed, std::vector<int>{EFBIG});
    EXPECT_TRUE(std::filesystem::is_empty(m_camera.Dir()));

    CImageEntry* written = addPending(kNow - 5);
    RunToRest();
    ASSERT_EQ(Count(), 1u);
    EXPECT_TRUE(std::filesystem::exists(written->GetFullPath()));
    {
        qm::test::FileSizeLimit full;
        addPending(kNow - 4);
        addPending(kNow - 3);
        RunToRest();
    }
    EXPECT_EQ(Count(), 1u);
    EXPECT_EQ(m_camera.m_view.m_saveFailed, (std::vector<int>{EFBIG, EFBIG}))
        << "told again after a picture was written";
}

} // namespace
