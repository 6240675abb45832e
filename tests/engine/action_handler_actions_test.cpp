/*
 * Drives the camera's action handler through fake transports and a fake clock, checking program
 * runs, rate limits, mail batching and the shared dial-up line. FakeTransports records each send,
 * dial and hang-up and can hold a mail send until the test releases it. The fixture installs the
 * transports and the clock before the camera reads its records and undoes both after the mail
 * thread has joined. Each test sets its event settings through EditEvents, queues pictures with
 * AddPicture, and moves m_now to cross the rate limits.
 */
#include "engine/action_handler.h"
#include "image_store_camera.h"
#include "platform/tick_clock.h"
#include "support/program_process.h"

#include <atomic>
#include <condition_variable>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <mutex>
#include <sys/stat.h>
#include <thread>

namespace {

using qm::test::ImageStoreCamera;
namespace fs = std::filesystem;

// Starting moment of the fake clock; tests only move m_now forward from here.
constexpr std::time_t kStart = 1734141786;

// Transports that record what the engine asks of them.
struct FakeTransports {
    // Guards the counters, the mail list and m_stall, because the transports run on the handler's
    // threads while the test changes and reads them.
    std::mutex m_mutex;
    std::vector<CAlarmMail> m_mails;
    int m_netMessages = 0;
    int m_dials = 0;
    int m_hangUps = 0;
    // When false, dialIn reports failure, so acquiring the connection fails.
    bool m_dialSucceeds = true;
    bool m_throwOnSend = false;
    // While set, a send waits until released.
    bool m_stall = false;
    std::condition_variable m_released;
    // Set before a send waits, so a test can poll it to know the mail thread is inside the
    // transport even while the send is stalled.
    std::atomic<bool> m_sending{false};

    CActionTransports Make() {
        CActionTransports transports;
        // The wait comes before the throw and the push_back, so a throwing send can be stalled
        // too, and a stalled mail is recorded only once released.
        transports.sendMapi = [this](const CAlarmMail& mail) -> UINT {
            m_sending.store(true);
            std::unique_lock lock(m_mutex);
            // The predicate form rechecks m_stall after every wake-up, so only Release lets a send
            // through.
            m_released.wait(lock, [&] { return !m_stall; });
            if (m_throwOnSend) {
                throw std::runtime_error("transport broke");
            }
            m_mails.push_back(mail);
            return 0;
        };
        transports.sendNetMessage = [this](const std::string&, const std::vector<std::string>&) {
            std::lock_guard lock(m_mutex);
            ++m_netMessages;
            return TRUE;
        };
        transports.dialIn = [this](CCameraContext&) {
            std::lock_guard lock(m_mutex);
            ++m_dials;
            return m_dialSucceeds ? TRUE : FALSE;
        };
        transports.hangUp = [this] {
            std::lock_guard lock(m_mutex);
            ++m_hangUps;
            return TRUE;
        };
        return transports;
    }
    // Clears the stall under the mutex before notifying, so a send that is about to wait cannot
    // miss the change and sleep forever.
    void Release() {
        {
            std::lock_guard lock(m_mutex);
            m_stall = false;
        }
        m_released.notify_all();
    }
};

// Each test gets a fresh camera whose handler reads the fake clock and uses the fake transports,
// with the free-space check off and one mail recipient set.
class ActionHandler : public ::testing::Test {
protected:
    ActionHandler() {
        // m_now is atomic because the mail thread reads the clock while the test moves it.
        qm::SetTimeSource([this] { return m_now.load(); });
        InstallActionTransports(m_fakes.Make());
        m_camera.ScanAndRead();
        EditEvents([](CEventSettings& events) {
            events.m_freeSpaceMinimum = 0;
            events.m_mailRecipients = {"guard@example.com"};
        });
    }
    // Order matters: a stalled send must be released first, or JoinMailThread would wait forever;
    // only then are the global transports and clock cleared for the next test.
    ~ActionHandler() override {
        m_fakes.Release();
        Handler().JoinMailThread();
        InstallActionTransports({});
        qm::SetTimeSource({});
    }

    // Changes the camera's event settings through its record set's Edit, the way the rest of the
    // program changes them.
    template <typename Change> void EditEvents(Change change) {
        m_camera.Doc().Records().Edit(
            [&](CCameraRecordSet& records) { change(records.m_eventSettings); });
    }
    CActionHandler& Handler() { return m_camera.Doc().m_actionHandler; }

    // A saved picture of the camera, queued as the alarm engine queues it.
    CImageEntry* AddPicture(int eventType, std::uint16_t flags = IEF_ACTIONSPENDING) {
        auto entry = m_camera.NewPicture(eventType, m_now.load(), 16, 16);
        entry->Save(FMT_JPG);
        entry->m_flags.store(flags);
        CImageEntry* record = entry.get();
        m_camera.Doc().AppendImage(std::move(entry));
        return record;
    }

    // Waiting means joining the mail thread, so afterwards every mail it sent is in m_mails.
    void WaitForMail() { Handler().JoinMailThread(); }

    // m_now and m_fakes are declared before m_camera, so they are built before it and destroyed
    // after it, and the camera's handler never outlives its clock or transports.
    std::atomic<std::time_t> m_now{kStart};
    FakeTransports m_fakes;
    ImageStoreCamera m_camera;
};

// A script that appends its arguments, one per line, to a file.
std::string WriteArgumentRecorder(const fs::path& folder, const fs::path& output) {
    // The space in the script name checks that the program path itself also reaches the process as
    // one piece.
    const fs::path script = folder / "record args.sh";
    // Each run appends every argument on its own line and then an "end" line, so the number of
    // "end" lines counts finished runs.
    std::ofstream(script) << "#!/bin/sh\nfor a in \"$@\"; do printf '%s\\n' \"$a\"; done >> '"
                          << output.string() << "'\necho end >> '" << output.string() << "'\n";
    // Gives the owner read, write and execute rights, so the script can be started directly.
    fs::permissions(script, fs::perms::owner_all);
    return script.string();
}

// Rereads the whole file on each poll until it holds at least ends "end" lines, for up to 10 s; on
// timeout it returns an empty list, which fails any comparison with expected lines.
std::vector<std::string> ReadLinesWhenDone(const fs::path& file, size_t ends) {
    std::vector<std::string> lines;
    const bool done = qm::test::WaitFor(
        [&] {
            lines.clear();
            std::ifstream in(file);
            for (std::string line; std::getline(in, line);) {
                lines.push_back(line);
            }
            return std::count(lines.begin(), lines.end(), "end") >= static_cast<long>(ends);
        },
        std::chrono::seconds(10));
    return done ? lines : std::vector<std::string>{};
}

// The expected list shows double quotes grouping "two words", each line of the &ExtFile:& file
// becoming one argument with its quotes and shell characters kept, and ";" staying part of "x;y".
TEST_F(ActionHandler, ProgramArgumentsArriveExactlyWithoutAShell) {
    qm::test::TempDir dir;
    const fs::path output = dir / "args.txt";
    EditEvents([&](CEventSettings& events) {
        events.m_runProgram = TRUE;
        events.m_program = WriteArgumentRecorder(dir.Path(), output);
    });
    // A keyword's value that a shell would split, quote, chain or substitute.
    const fs::path hostile = dir / "hostile.txt";
    std::ofstream(hostile) << "a \"quoted\"; $(rm -rf x)\nline";
    EditEvents([&](CEventSettings& events) {
        events.m_commandLine = "plain \"two words\" &ExtFile:" + hostile.string() + "& x;y";
    });
    CImageEntry* record = AddPicture(EVT_MOTION);
    // RunProgram is called directly; 0 means the program started.
    EXPECT_EQ(Handler().RunProgram(record), 0);
    const std::vector<std::string> expected{"plain", "two words", "a \"quoted\"; $(rm -rf x)",
                                            "line",  "x;y",       "end"};
    EXPECT_EQ(ReadLinesWhenDone(output, 1), expected);
}

// m_runProgram is left unset because RunProgram is called directly; 1 is the result for a program
// that cannot start.
TEST_F(ActionHandler, AProgramThatCannotStartReportsOne) {
    EditEvents([&](CEventSettings& events) { events.m_program = "/nonexistent/program"; });
    EXPECT_EQ(Handler().RunProgram(AddPicture(EVT_MOTION)), 1);
}

TEST_F(ActionHandler, RateLimitsHoldActionsBackAndPeriodicPicturesNeverRunThem) {
    qm::test::TempDir dir;
    const fs::path output = dir / "args.txt";
    EditEvents([&](CEventSettings& events) {
        events.m_runProgram = TRUE;
        events.m_program = WriteArgumentRecorder(dir.Path(), output);
        events.m_runRateLimit = 60;
        events.m_netSend = TRUE;
        events.m_netSendRateLimit = 600;
    });
    // A motion picture every 10 s for two minutes, and a periodic and a snapshot picture each
    // time; the program runs once a minute, the net send once in ten.
    for (int second = 0; second < 120; second += 10) {
        m_now.store(kStart + second);
        for (int type : {EVT_TIMER, EVT_SNAPSHOT, EVT_MOTION}) {
            CImageEntry* record = AddPicture(type);
            Handler().CompleteImage(record);
            // Every picture's flags are expected to be cleared after CompleteImage, timer and
            // snapshot pictures included, even though they run no action.
            EXPECT_EQ(record->m_flags.load(), 0);
        }
    }
    // Two finished runs and no other lines means each run wrote only its end line, so the runs
    // passed no arguments.
    EXPECT_EQ(ReadLinesWhenDone(output, 2).size(), 2u);
    EXPECT_EQ(m_fakes.m_netMessages, 1);

    struct Case {
        int secondsAfter;
        int runResult;
        int netSendResult;
    } cases[] = {{0, 0, 2}, {599, 0, 2}, {600, 0, 0}};
    EditEvents([&](CEventSettings& events) { events.m_program = "/nonexistent/program"; });
    for (const Case& test : cases) {
        // Reopening the limits makes each case start as if nothing had been sent yet.
        Handler().OpenRateLimits();
        CImageEntry* record = AddPicture(EVT_MOTION);
        // The clock moves only after the picture is added, so the limit counts from the first send
        // at kStart + 1000, not from the picture's time.
        m_now.store(kStart + 1000);
        // The program is now missing, so each case expects 1 here whatever its run limit.
        EXPECT_EQ(Handler().RunProgram(record), 1);
        EXPECT_EQ(Handler().SendNetMessage(record), 0);
        m_now.store(kStart + 1000 + test.secondsAfter);
        EXPECT_EQ(Handler().SendNetMessage(record), test.netSendResult) << test.secondsAfter;
    }
}

// The expected results: with the batch size this test leaves unchanged, the first five
// StartMailThread calls leave the thread idle, and the sixth sends one mail with five attachments,
// the oldest picture first, after which no picture keeps its mail-pending flag.
TEST_F(ActionHandler, MailWaitsForTheSixthSavedPictureAndAttachesFive) {
    EditEvents([&](CEventSettings& events) { events.m_sendMail = TRUE; });
    std::vector<CImageEntry*> records;
    for (int i = 0; i < 6; ++i) {
        CImageEntry* record = AddPicture(EVT_MOTION);
        ASSERT_TRUE(Handler().QueueForMail(record));
        records.push_back(record);
        Handler().StartMailThread();
        if (i < 5) {
            EXPECT_FALSE(Handler().IsMailRunning()) << i;
        }
    }
    WaitForMail();
    ASSERT_EQ(m_fakes.m_mails.size(), 1u);
    ASSERT_EQ(m_fakes.m_mails[0].m_attachments.size(), 5u);
    EXPECT_EQ(m_fakes.m_mails[0].m_attachments[0], records[0]->GetFullPath());
    for (CImageEntry* record : records) {
        EXPECT_EQ(record->m_flags.load() & IEF_MAILPENDING, 0);
    }
}

// With no pictures per mail, both queued pictures, motion and inactivity, are expected to go at
// once in one mail without attachments.
TEST_F(ActionHandler, MailWithoutAttachmentsGoesAtOnceAndTheOldestPictureGoesWhenItHasWaited) {
    EditEvents([&](CEventSettings& events) {
        events.m_sendMail = TRUE;
        events.m_picturesPerMail = 0;
    });
    Handler().QueueForMail(AddPicture(EVT_MOTION));
    Handler().QueueForMail(AddPicture(EVT_INACTIVITY));
    Handler().StartMailThread();
    WaitForMail();
    ASSERT_EQ(m_fakes.m_mails.size(), 1u);
    EXPECT_TRUE(m_fakes.m_mails[0].m_attachments.empty());

    // One picture waits 5 x 500 ms x 20 = 50 s before it goes alone.
    EditEvents([&](CEventSettings& events) {
        events.m_picturesPerMail = 5;
        // The rate limit is off so that the first mail does not hold the second back; only the
        // waiting time is tested.
        events.m_mailRateLimitOn = FALSE;
    });
    Handler().QueueForMail(AddPicture(EVT_MOTION));
    // At exactly 50 s the single picture is still expected to wait; at 51 s it goes.
    m_now.store(kStart + 50);
    Handler().StartMailThread();
    EXPECT_FALSE(Handler().IsMailRunning());
    m_now.store(kStart + 51);
    Handler().StartMailThread();
    WaitForMail();
    ASSERT_EQ(m_fakes.m_mails.size(), 2u);
    EXPECT_EQ(m_fakes.m_mails[1].m_attachments.size(), 1u);
}

// While a send is stalled, a new picture is refused; after the send, the first picture's time plus
// 600 s still refuses and plus 601 s accepts.
TEST_F(ActionHandler, NoPictureIsQueuedWhileAMailIsSentOrWithinTheRateLimit) {
    EditEvents([&](CEventSettings& events) {
        events.m_sendMail = TRUE;
        events.m_picturesPerMail = 0;
    });
    m_fakes.m_stall = true;
    Handler().QueueForMail(AddPicture(EVT_MOTION));
    Handler().StartMailThread();
    EXPECT_FALSE(Handler().QueueForMail(AddPicture(EVT_MOTION)));
    m_fakes.Release();
    WaitForMail();
    m_now.store(kStart + 600);
    EXPECT_FALSE(Handler().QueueForMail(AddPicture(EVT_MOTION)));
    m_now.store(kStart + 601);
    EXPECT_TRUE(Handler().QueueForMail(AddPicture(EVT_MOTION)));
}

// A send that throws is expected to leave the picture without its mail-pending flag and the mail
// thread stopped, and the next picture one second later is accepted because the rate limit is off.
TEST_F(ActionHandler, AThrowingSendLeavesNoFlagAndAllowsTheNextMail) {
    EditEvents([&](CEventSettings& events) {
        events.m_sendMail = TRUE;
        events.m_picturesPerMail = 0;
        events.m_mailRateLimitOn = FALSE;
    });
    m_fakes.m_throwOnSend = true;
    CImageEntry* record = AddPicture(EVT_MOTION);
    Handler().QueueForMail(record);
    Handler().StartMailThread();
    WaitForMail();
    EXPECT_EQ(record->m_flags.load() & IEF_MAILPENDING, 0);
    EXPECT_FALSE(Handler().IsMailRunning());
    m_now.store(kStart + 1);
    EXPECT_TRUE(Handler().QueueForMail(AddPicture(EVT_MOTION)));
}

// Both net send and mail go over dial-up here, and the stalled send keeps the mail thread on the
// line.
TEST_F(ActionHandler, OneDialServesNetSendAndMailAndTheLineHangsUpAfterTheLast) {
    EditEvents([&](CEventSettings& events) {
        events.m_sendMail = TRUE;
        events.m_picturesPerMail = 0;
        events.m_mailOverDialUp = TRUE;
        events.m_netSend = TRUE;
        events.m_netSendOverDialUp = TRUE;
    });
    m_fakes.m_stall = true;
    CImageEntry* record = AddPicture(EVT_MOTION);
    Handler().QueueForMail(record);
    // Net send dials; the mail thread joins the line and keeps it while it sends, even though
    // the record's work releases the net send's use.
    Handler().CompleteImage(record);
    // Waits for the mail thread to be inside the send; by then the net send has finished, yet no
    // hang-up is expected while the mail still uses the line.
    ASSERT_TRUE(
        qm::test::WaitFor([&] { return m_fakes.m_sending.load(); }, std::chrono::seconds(60)));
    EXPECT_EQ(m_fakes.m_hangUps, 0);
    m_fakes.Release();
    WaitForMail();
    // One dial served both users, and the line hung up once, after the mail.
    EXPECT_EQ(m_fakes.m_dials, 1);
    EXPECT_EQ(m_fakes.m_hangUps, 1);
    EXPECT_EQ(m_fakes.m_netMessages, 1);
}

// A failed dial must not record its user, or the later mail use would not be the last and its
// release would not hang up.
TEST_F(ActionHandler, AFailedDialLeavesNoUserBehind) {
    m_fakes.m_dialSucceeds = false;
    EXPECT_FALSE(Handler().AcquireConnection(CActionHandler::kNetSendUser));
    m_fakes.m_dialSucceeds = true;
    EXPECT_TRUE(Handler().AcquireConnection(CActionHandler::kMailUser));
    // Only the mail's use remains, so releasing it hangs up.
    EXPECT_TRUE(Handler().ReleaseConnection(CActionHandler::kMailUser));
    EXPECT_EQ(m_fakes.m_hangUps, 1);
}

// The dial is made to block on another thread for the upload user; queueing a picture for mail
// must still return true in the meantime.
TEST_F(ActionHandler, QueueingForMailReturnsWhileTheLineIsBeingDialled) {
    EditEvents([&](CEventSettings& events) { events.m_sendMail = TRUE; });
    std::atomic<bool> dialling{false};
    std::atomic<bool> finishDial{false};
    CActionTransports transports = m_fakes.Make();
    // This dialIn keeps the test stalled until finishDial is set and then reports failure; it
    // captures locals, so the thread is joined before they go out of scope.
    transports.dialIn = [&](CCameraContext&) {
        dialling.store(true);
        while (!finishDial.load()) {
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        return FALSE;
    };
    // Replaces the fixture's transports for this test only; the destructor clears them.
    InstallActionTransports(transports);
    std::thread dial([&] { Handler().AcquireConnection(CActionHandler::kUploadUser); });
    EXPECT_TRUE(qm::test::WaitFor([&] { return dialling.load(); }, std::chrono::seconds(60)));
    EXPECT_TRUE(Handler().QueueForMail(AddPicture(EVT_MOTION)));
    finishDial.store(true);
    dial.join();
}

// A second camera is destroyed while its mail send is stalled; the expected result is that its
// destruction waits for the send, which the helper thread lets through after 100 ms, and that the
// mail is then recorded.
TEST_F(ActionHandler, ClosingTheCameraWaitsForAStalledMail) {
    EditEvents([&](CEventSettings& events) {
        events.m_sendMail = TRUE;
        events.m_picturesPerMail = 0;
    });
    m_fakes.m_stall = true;
    auto camera = std::make_unique<ImageStoreCamera>();
    camera->ScanAndRead();
    // Copies the fixture camera's event settings, so the second camera also sends mail, one
    // picture at a time, to the same recipient.
    const CEventSettings events = m_camera.Doc().Records().Events();
    camera->Doc().Records().Edit(
        [&](CCameraRecordSet& records) { records.m_eventSettings = events; });
    auto entry = camera->NewPicture(EVT_MOTION, kStart, 16, 16);
    entry->Save(FMT_JPG);
    CImageEntry* record = entry.get();
    camera->Doc().AppendImage(std::move(entry));
    camera->Doc().m_actionHandler.QueueForMail(record);
    camera->Doc().m_actionHandler.StartMailThread();
    ASSERT_TRUE(
        qm::test::WaitFor([&] { return m_fakes.m_sending.load(); }, std::chrono::seconds(60)));
    // The transport gives up after a while; the camera closes only after that.
    std::thread timeout([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        m_fakes.Release();
    });
    // Destroying the camera is expected to return only after the released send has completed.
    camera.reset();
    timeout.join();
    EXPECT_EQ(m_fakes.m_mails.size(), 1u);
}

} // namespace
