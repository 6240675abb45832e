/*
 * Tests the camera's alarm engine through a fixture that ties the tick and wall clocks to a
 * millisecond counter the test moves, points the camera's pictures at a temporary folder and turns
 * sounds and tray changes into counters. Each check advances the counter one check period, passes
 * a motion level to OnMotionFrame and, if asked, offers the capture window's frame to the alarm
 * recording. The tests then read the document's picture list, its flags and the files on disk. The
 * constructor installs the clocks before the camera is prepared, and the destructor removes the
 * services and clocks again so that no later test inherits them.
 */
#include "action_handler_fake_capture.h"
#include "engine/action_handler.h"
#include "engine/kestra_library.h"
#include "engine/quillmere_doc.h"
#include "imaging/avi_writer.h"
#include "imaging/image.h"
#include "kestra_test_device.h"
#include "platform/tick_clock.h"
#include "platform/user_services.h"
#include "support/avi_probe.h"
#include "support/temp_dir.h"

#include <algorithm>
#include <filesystem>
#include <gtest/gtest.h>
#include <memory>
#include <vector>

namespace {

namespace fs = std::filesystem;

// Above the motion threshold of 100 set in PrepareCamera, so each check with this level counts as
// motion; kQuiet stays below it.
constexpr DWORD kMotion = 500;
constexpr DWORD kQuiet = 10;
// Milliseconds between checks, because the wall clock divides the counter by 1000: ten checks make
// one second.
constexpr std::uint64_t kCheckPeriod = 100;

// A camera whose capture window is a fake with a picture as its frame, driven check by check
// with a clock the test moves.
class AlarmEngine : public ::testing::Test {
protected:
    // m_capture is declared after m_doc, so the document it binds to is already constructed here.
    AlarmEngine() : m_capture(m_doc) {
        qm::SetTickSource([this] { return m_now; });
        // Whole seconds of the counter are added to a fixed base: a counter of 1000 gives the base
        // plus one, and 1999 still gives the base plus one.
        qm::SetTimeSource([this] { return static_cast<std::time_t>(kWallStart + m_now / 1000); });
        // Names a file in the temporary folder that the fixture never creates.
        CQuillmereDoc::SetTemplateFile((m_dir / "no template").string());
        PrepareCamera(m_doc, m_dir.Path());
        // Starts without a sound library; the sound tests install one later.
        InstallServices(nullptr);
    }
    ~AlarmEngine() override {
        // Installing empty services and clearing the template and clocks keeps these lambdas,
        // which capture this fixture, from being called after it is gone.
        CActionHandler::InstallServices({});
        CQuillmereDoc::SetTemplateFile("");
        qm::SetTickSource({});
        qm::SetTimeSource({});
    }

    void InstallServices(CKestraLibrary* soundLibrary) {
        // Sounds are counted and the last tray state is recorded; minimising and raising stay
        // empty until a test installs its own.
        CActionHandler::InstallServices({
            .soundLibrary = soundLibrary,
            .playSound = [this](const std::string&) { ++m_sounds; },
            .minimizeForegroundWindow = {},
            .bringToForeground = {},
            .setTrayIconState = [this](int state) { m_trayState = state; },
        });
    }

    // Pictures go straight into folder, unstamped; checks above 100 are motion.
    static void PrepareCamera(CQuillmereDoc& doc, const fs::path& folder) {
        // Defaults come first, so the edits below are the only settings that differ from them.
        doc.SetDefaults();
        doc.Records().Edit([&](CCameraRecordSet& records) {
            CCaptureSettings& capture = records.m_captureSettings;
            capture.m_imageDir = folder.string() + "/";
            // Without a subfolder each picture lands directly in folder, where Files counts
            // without descending.
            capture.m_useSubFolder = FALSE;
            // Levels above 100 are motion: kMotion is, kQuiet is not.
            capture.m_motionThreshold = 100;
        });
        doc.Records().Edit(
            [&](CCameraRecordSet& records) { records.m_eventSettings.m_addTitle = FALSE; });
        // Scanning and then running idle steps until none remain loads the folder before any test
        // queues a picture.
        doc.ScanImageFolder("", nullptr);
        while (doc.OnIdle()) {
        }
    }

    // The engine is the document's own action handler, so pictures it queues show up in m_doc's
    // list.
    CActionHandler& Engine() { return m_doc.m_actionHandler; }
    // Checks with the given level, one check period apart; with frames each is also offered
    // to the alarm recording, as the capture window does with every frame.
    void Checks(int count, DWORD level, bool frames = false) {
        for (int i = 0; i < count; ++i) {
            // The clock moves before the check, so the first check of a test happens at 1100 ms.
            m_now += kCheckPeriod;
            Engine().OnMotionFrame(level);
            if (frames) {
                // Offering the frame after the check lets the recording see the motion state that
                // this check has just set.
                Engine().AddAviFrame();
            }
        }
    }
    // Counts every entry in the document's list, whether it is a picture or a recording.
    size_t Queued() const { return m_doc.GetImages().size(); }
    const CImageEntry& Image(size_t index) const { return *m_doc.GetImages().at(index); }
    int Files(const std::string& extension, const fs::path& folder = {}) const {
        int count = 0;
        // The listing is not recursive, so pictures inside subfolders are not counted.
        for (const auto& entry : fs::directory_iterator(folder.empty() ? m_dir.Path() : folder)) {
            // The extension includes its dot, so callers pass ".jpg"; the comparison adds 1 or 0.
            count += entry.path().extension() == extension;
        }
        return count;
    }
    // Returns the first entry of type EVT_AVI, or null when no recording is listed.
    const CImageEntry* Recording() const {
        for (const auto& image : m_doc.GetImages()) {
            if (image->m_eventType == EVT_AVI) {
                return image.get();
            }
        }
        return nullptr;
    }

    // Recordings that end in the middle: a burst short of the alarm, which is no recording, and
    // one that reached it.
    struct Burst {
        int motionChecks;
        bool kept;
    };
    // Two motion checks stop short of the alarm, which is confirmed on the fourth; five go past
    // it.
    static constexpr Burst kBursts[] = {{2, false}, {5, true}};

    static constexpr std::time_t kWallStart = 1700000000;
    qm::test::TempDir m_dir;
    // Starts at one second; only the tests move it.
    std::uint64_t m_now = 1000;
    CQuillmereDoc m_doc;
    qm::test::FakeCapture m_capture;
    int m_sounds = 0;
    // -1 until the engine sets a tray state.
    int m_trayState = -1;
};

TEST_F(AlarmEngine, FourthMotionCheckConfirmsTheAlarmAndQueuesTheBurst) {
    // Three motion checks hold their pictures back and play no sound, while the tray already shows
    // state 2.
    Checks(3, kMotion);
    EXPECT_EQ(Queued(), 0u);
    EXPECT_EQ(m_sounds, 0);
    EXPECT_EQ(m_trayState, 2);

    Checks(1, kMotion);
    // The fourth check confirms the alarm and queues all four pictures, each counting the motion
    // level, marked for actions and marked neither pre- nor post-event.
    ASSERT_EQ(Queued(), 4u);
    EXPECT_EQ(m_sounds, 1);
    for (size_t i = 0; i < 4; ++i) {
        EXPECT_EQ(Image(i).m_eventType, EVT_MOTION);
        EXPECT_EQ(Image(i).m_counter, static_cast<int>(kMotion));
        EXPECT_EQ(Image(i).m_flags.load() & (IEF_ACTIONSPENDING | IEF_PREEVENT | IEF_POSTEVENT),
                  IEF_ACTIONSPENDING);
    }
    EXPECT_EQ(m_doc.GetImageCountOfType(EVT_MOTION), 4);

    // "Continuously" 5: the next five quiet checks each add a post-event picture.
    Checks(5, kQuiet);
    ASSERT_EQ(Queued(), 9u);
    for (size_t i = 4; i < 9; ++i) {
        EXPECT_TRUE(Image(i).m_flags.load() & IEF_POSTEVENT);
    }
    EXPECT_EQ(m_trayState, 1);
    // The sixth quiet check is past the five post-event pictures and adds nothing.
    Checks(1, kQuiet);
    EXPECT_EQ(Queued(), 9u);

    // The count stays above the limit: the next motion check is an alarm at once.
    Checks(1, kMotion);
    EXPECT_EQ(Queued(), 10u);
    EXPECT_EQ(m_sounds, 2);
}

TEST_F(AlarmEngine, UnconfirmedBurstIsDeletedOnTheEleventhQuietCheck) {
    // Buffer type 0 writes each picture as a JPG at once, so the burst can be seen on disk before
    // the alarm.
    m_doc.Records().Edit(
        [&](CCameraRecordSet& records) { records.m_captureSettings.m_bufferType = 0; });
    Checks(2, kMotion);
    EXPECT_EQ(Files(".jpg"), 2);
    // Ten quiet checks still keep the unconfirmed pictures.
    Checks(10, kQuiet);
    EXPECT_EQ(Files(".jpg"), 2);
    Checks(1, kQuiet);
    // The eleventh quiet check deletes both files, and nothing was ever queued.
    EXPECT_EQ(Files(".jpg"), 0);
    EXPECT_EQ(Queued(), 0u);

    // The count started again: two more motion checks are no alarm.
    Checks(2, kMotion);
    EXPECT_EQ(Queued(), 0u);
    Checks(2, kMotion);
    EXPECT_EQ(Queued(), 4u);
    EXPECT_EQ(Files(".jpg"), 4);
}

TEST_F(AlarmEngine, WithSavingOffPreEventPicturesWaitAndAreQueuedMarked) {
    // With saving off, pictures taken before an alarm wait in a ring of three instead of being
    // written.
    m_doc.Records().Edit([&](CCameraRecordSet& records) {
        records.m_eventSettings.m_saveImages = FALSE;
        records.m_eventSettings.m_preAlarmPictures = 3;
    });
    // Six quiet checks only fill the ring, whose oldest pictures drop out.
    Checks(6, kQuiet);
    EXPECT_EQ(Queued(), 0u);
    Checks(4, kMotion);
    // Four quiet pictures (the ring's three and the newest) and the four of the burst.
    ASSERT_EQ(Queued(), 8u);
    for (size_t i = 0; i < Queued(); ++i) {
        EXPECT_EQ(Image(i).m_flags.load() & (IEF_PREEVENT | IEF_POSTEVENT), IEF_PREEVENT);
    }
}

TEST_F(AlarmEngine, MotionCheckWithoutAFrameKeepsTheRing) {
    Checks(3, kMotion);
    // The next check finds no frame; the test expects this to neither confirm the alarm nor clear
    // what is held.
    m_capture.DropFrame();
    Checks(1, kMotion);
    EXPECT_EQ(Queued(), 0u);
    m_capture.SetFrame(64, 48, 0x40);
    Checks(1, kMotion);
    // With a frame again the fifth check alarms and queues four pictures: the three held from
    // before and the new one, so the frameless check added none.
    EXPECT_EQ(Queued(), 4u);
}

TEST_F(AlarmEngine, TriggerQueuesItsPreTriggerPicturesAndHeldPollsArePostEvent) {
    // Keeps two pre-trigger pictures; the polls below feed that buffer.
    m_doc.Records().Edit(
        [&](CCameraRecordSet& records) { records.m_switchSettings.m_preTriggerPictures = 2; });
    for (int poll = 0; poll < 4; ++poll) {
        Engine().UpdateTriggerPreBuffer();
    }
    EXPECT_EQ(Queued(), 0u);
    // The trigger queues three pre-event pictures and then its own, which carries neither the pre-
    // nor the post-event flag.
    Engine().OnTriggerEvent(TRUE);
    ASSERT_EQ(Queued(), 4u);
    for (size_t i = 0; i < 3; ++i) {
        EXPECT_TRUE(Image(i).m_flags.load() & IEF_PREEVENT);
    }
    EXPECT_EQ(Image(3).m_flags.load() & (IEF_PREEVENT | IEF_POSTEVENT), 0);
    EXPECT_EQ(Image(3).m_eventType, EVT_TRIGGER);

    // Each later poll while the trigger is held adds a post-event picture.
    Engine().OnTriggerEvent(FALSE);
    Engine().OnTriggerEvent(FALSE);
    ASSERT_EQ(Queued(), 6u);
    EXPECT_TRUE(Image(4).m_flags.load() & IEF_POSTEVENT);
    EXPECT_TRUE(Image(5).m_flags.load() & IEF_POSTEVENT);
    // One sound per trigger call: the start and the two held polls.
    EXPECT_EQ(m_sounds, 3);
}

// "Minimize Window" and "Set To Foreground" act on every confirmed alarm check and on every
// trigger picture; minimising keeps to its own rate limit.
TEST_F(AlarmEngine, AlarmsAndTriggersMinimiseAndBringTheCameraForward) {
    int minimized = 0;
    std::vector<CCameraContext*> forward;
    // These services replace the fixture's, so sounds and tray states are no longer counted in
    // this test.
    CActionHandler::Services services;
    services.minimizeForegroundWindow = [&] { ++minimized; };
    services.bringToForeground = [&](CCameraContext& camera) { forward.push_back(&camera); };
    CActionHandler::InstallServices(services);

    Checks(5, kMotion);
    EXPECT_EQ(minimized, 0) << "both switched off";
    EXPECT_TRUE(forward.empty());

    m_doc.Records().Edit([&](CCameraRecordSet& records) {
        CEventSettings& events = records.m_eventSettings;
        events.m_minimizeForeground = TRUE;
        events.m_bringToForeground = TRUE;
        // In seconds: the second minimise below comes only after the clock moves 600 * 1000 ms.
        events.m_minimizeRateLimit = 600;
    });
    Checks(5 + 11, kQuiet); // the post-alarm pictures, then the hold-off: the count resets
    Checks(3, kMotion);
    EXPECT_EQ(minimized, 0) << "not yet an alarm";
    Checks(1, kMotion);
    EXPECT_EQ(minimized, 1);
    // The camera raised is the document itself.
    EXPECT_EQ(forward, std::vector<CCameraContext*>{&m_doc});
    Checks(1, kMotion);
    EXPECT_EQ(minimized, 1) << "within the minimise rate limit";
    EXPECT_EQ(forward.size(), 2u);

    // The trigger picture raises the camera again, but minimising is still inside its 600-second
    // limit.
    Engine().OnTriggerEvent(TRUE);
    EXPECT_EQ(forward.size(), 3u);
    // Moving the clock 600 seconds passes the limit, so the held poll minimises a second time.
    m_now += 600 * 1000;
    Engine().OnTriggerEvent(FALSE);
    EXPECT_EQ(minimized, 2);
    EXPECT_EQ(forward.size(), 4u);
    EXPECT_EQ(forward.back(), &m_doc);
}

TEST_F(AlarmEngine, KeptPicturesAreMarkedForMailStaticNamesAndUpload) {
    m_doc.Records().Edit([&](CCameraRecordSet& records) {
        CEventSettings& events = records.m_eventSettings;
        events.m_sendMail = TRUE;
        // Static names apply to timer pictures only: of the four processed below, only the timer
        // picture gets IEF_COPYSTATIC.
        events.m_staticNameForTimer = TRUE;
    });
    m_doc.Records().Edit(
        [&](CCameraRecordSet& records) { records.m_uploadSettings.m_uploadOn = TRUE; });

    Engine().ProcessImage(m_capture.NewImageEntry(EVT_INACTIVITY, 0));
    // Setting the last mail to the current wall time puts the next picture inside the mail rate
    // limit.
    Engine().m_lastMail = qm::CurrentTime();
    Engine().ProcessImage(m_capture.NewImageEntry(EVT_INACTIVITY, 0));
    Engine().ProcessImage(m_capture.NewImageEntry(EVT_TIMER, 0));
    Engine().ProcessImage(m_capture.NewImageEntry(EVT_SNAPSHOT, 0));

    ASSERT_EQ(Queued(), 4u);
    const std::uint16_t kMarks = IEF_MAILPENDING | IEF_COPYSTATIC | IEF_ACTIONSPENDING;
    EXPECT_EQ(Image(0).m_flags.load() & kMarks, IEF_MAILPENDING | IEF_ACTIONSPENDING);
    EXPECT_EQ(Image(1).m_flags.load() & kMarks, IEF_ACTIONSPENDING); // within the rate limit
    EXPECT_EQ(Image(2).m_flags.load() & kMarks, IEF_COPYSTATIC | IEF_ACTIONSPENDING);
    EXPECT_EQ(Image(3).m_flags.load() & kMarks, IEF_ACTIONSPENDING);
    // Only the first inactivity picture reached the mail queue.
    EXPECT_EQ(Engine().GetMailQueue(), std::vector<CImageEntry*>{m_doc.GetImages()[0].get()});
    EXPECT_TRUE(Engine().IsUploadDue());
    // Both inactivity pictures are counted, even though only one was mailed.
    EXPECT_EQ(m_doc.GetImageCountOfType(EVT_INACTIVITY), 2);
}

TEST_F(AlarmEngine, ClosingTheCameraSavesWhatIsInMemoryAndDropsTheRingsAndTheRecording) {
    const fs::path folder = m_dir / "closing";
    fs::create_directory(folder);
    {
        // A second document in its own folder lets the test close it at the end of this block
        // while the fixture's camera stays open.
        CQuillmereDoc doc;
        PrepareCamera(doc, folder);
        qm::test::FakeCapture capture(doc);
        doc.Records().Edit([&](CCameraRecordSet& records) {
            records.m_captureSettings.m_alarmRecording = TRUE;
            // Buffer type 2 with alarm recording: two motion checks open a recording and keep
            // their raw frames in memory.
            records.m_captureSettings.m_bufferType = 2;
        });
        for (int check = 0; check < 2; ++check) {
            m_now += kCheckPeriod;
            doc.m_actionHandler.OnMotionFrame(kMotion);
            doc.m_actionHandler.AddAviFrame();
        }
        doc.Records().Edit(
            [&](CCameraRecordSet& records) { records.m_captureSettings.m_bufferType = 1; });
        doc.m_actionHandler.ProcessImage(capture.NewImageEntry(EVT_SNAPSHOT, 0));
        // The raw frames wait in the pre-alarm ring in memory.
        EXPECT_EQ(Files(".bmp", folder), 0);
        EXPECT_EQ(Files(".avi", folder), 1);
        EXPECT_EQ(Files(".jpg", folder), 0);
    }
    // Closing saved the snapshot as a JPG, dropped the ring's frames without writing them and
    // deleted the recording of the unconfirmed burst.
    EXPECT_EQ(Files(".bmp", folder), 0);
    EXPECT_EQ(Files(".avi", folder), 0);
    EXPECT_EQ(Files(".jpg", folder), 1);
}

TEST_F(AlarmEngine, BufferTypeDecidesWhatIsDoneAtOnce) {
    // Each case gives the format and pending flags a snapshot is expected to get right after
    // processing, and which file extension exists for it, if any.
    const struct {
        int bufferType;
        BYTE format;
        std::uint16_t pending;
        const char* file;
    } cases[] = {
        {0, FMT_JPG, 0, ".jpg"},
        {1, FMT_MEMORY, IEF_SAVEPENDING, nullptr},
        {2, FMT_MEMORY, IEF_SAVEPENDING | IEF_OVERLAYPENDING, nullptr},
    };
    for (const auto& test : cases) {
        m_doc.Records().Edit([&](CCameraRecordSet& records) {
            records.m_captureSettings.m_bufferType = test.bufferType;
        });
        // The new snapshot's index is the list size before processing, because the cases share one
        // document.
        const size_t index = Queued();
        Engine().ProcessImage(m_capture.NewImageEntry(EVT_SNAPSHOT, 0));
        ASSERT_EQ(Queued(), index + 1);
        const CImageEntry& record = Image(index);
        EXPECT_EQ(record.m_format, test.format) << test.bufferType;
        EXPECT_EQ(record.m_flags.load() & (IEF_SAVEPENDING | IEF_OVERLAYPENDING), test.pending)
            << test.bufferType;
        if (test.file) {
            EXPECT_TRUE(fs::exists(record.GetFullPath())) << test.bufferType;
            EXPECT_EQ(fs::path(record.GetFullPath()).extension(), test.file);
        } else {
            // Entries held in memory have no file yet, but keep their picture.
            ASSERT_NE(record.GetImage(), nullptr);
        }
    }
}

// Buffer type 2 leaves stamping and saving to the worker. The raw frame waits for it in memory
// while few do; once the worker is that far behind, frames are written as BMP first, and as it
// stamps the ones in memory, new frames wait in memory again.
TEST_F(AlarmEngine, BufferTypeTwoKeepsRawFramesInMemoryWhileTheWorkerKeepsUp) {
    m_doc.Records().Edit([&](CCameraRecordSet& records) {
        records.m_captureSettings.m_bufferType = 2;
        records.m_eventSettings.m_addTitle = TRUE; // in a band below the picture: stamping shows
    });
    // Owned here and never queued: it only gives the capture window's current frame to compare
    // against.
    const std::unique_ptr<CImageEntry> probe(m_capture.NewImageEntry(EVT_SNAPSHOT, 0));
    const CImage& frame = *probe->GetImage();
    std::vector<BYTE> formats;
    for (int i = 0; i < 10; ++i) {
        Engine().ProcessImage(m_capture.NewImageEntry(EVT_SNAPSHOT, 0));
        formats.push_back(Image(Queued() - 1).m_format);
    }
    // Eight raw frames wait in memory unstamped; the ninth and tenth are written as BMP files.
    EXPECT_EQ(formats,
              (std::vector<BYTE>{FMT_MEMORY, FMT_MEMORY, FMT_MEMORY, FMT_MEMORY, FMT_MEMORY,
                                 FMT_MEMORY, FMT_MEMORY, FMT_MEMORY, FMT_BMP, FMT_BMP}));
    EXPECT_EQ(Files(".bmp"), 2);
    // Raw: the capture window's frame as it was, in a copy of the record's own.
    const CImage* raw = Image(0).GetImage();
    ASSERT_NE(raw, nullptr);
    // The entry holds its own copy, not the capture window's frame.
    EXPECT_NE(raw, &frame);
    EXPECT_EQ(raw->GetHeight(), frame.GetHeight());

    // The worker stamps two of them.
    const_cast<CImageEntry&>(Image(0)).ApplyOverlay();
    const_cast<CImageEntry&>(Image(1)).ApplyOverlay();
    // With a title in a band below the picture, the stamped image is taller than the raw frame.
    EXPECT_GT(Image(0).GetImage()->GetHeight(), frame.GetHeight());
    for (int i = 0; i < 3; ++i) {
        Engine().ProcessImage(m_capture.NewImageEntry(EVT_SNAPSHOT, 0));
    }
    // Stamping two of the eight freed two places in memory: the next two wait there and the third
    // is written as BMP again.
    EXPECT_EQ(Image(10).m_format, FMT_MEMORY);
    EXPECT_EQ(Image(11).m_format, FMT_MEMORY);
    EXPECT_EQ(Image(12).m_format, FMT_BMP);
    // Each entry from index 2 on is still waiting for both stamping and saving, the BMP ones
    // included.
    for (size_t i = 2; i < Queued(); ++i) {
        EXPECT_EQ(Image(i).m_flags.load() & (IEF_SAVEPENDING | IEF_OVERLAYPENDING),
                  IEF_SAVEPENDING | IEF_OVERLAYPENDING)
            << i;
    }
}

TEST_F(AlarmEngine, AlarmRecordingIsKeptAndPlaysAtTheTimesOfItsFrames) {
    m_doc.Records().Edit([&](CCameraRecordSet& records) {
        records.m_captureSettings.m_alarmRecording = TRUE;
        // One second of recording after the last motion, which is ten check periods.
        records.m_captureSettings.m_recordingAfterMotion = 1000;
    });
    Checks(5, kMotion, true);
    EXPECT_EQ(Files(".avi"), 1);
    // Ten quiet checks end the hold, but the recording goes on until a second after the last
    // motion.
    Checks(10, kQuiet, true);
    // After ten quiet checks the recording is still open and not yet listed.
    EXPECT_EQ(Recording(), nullptr);
    Checks(1, kQuiet, true);
    const CImageEntry* recording = Recording();
    ASSERT_NE(recording, nullptr);
    EXPECT_EQ(recording->m_format, FMT_AVI);
    // The finished recording is listed as an AVI with no pending flags.
    EXPECT_EQ(recording->m_flags.load(), 0);

    const fs::path file = recording->GetFullPath();
    auto probe = qm::test::ProbeAvi(file);
    EXPECT_EQ(probe["streams.stream.0.codec_type"], "video");
    EXPECT_EQ(probe["streams.stream.0.width"], "64");
    std::vector<double> times = qm::test::PacketTimes(probe, 0);
    // Fifteen packets, each one check period later than the one before: 0.0, 0.1, 0.2 up to 1.4
    // seconds.
    ASSERT_EQ(times.size(), 15u);
    for (size_t i = 0; i < times.size(); ++i) {
        EXPECT_NEAR(times[i], 0.1 * static_cast<double>(i), 1e-6);
    }
    EXPECT_EQ(qm::test::DecodeErrors(file), "");
}

TEST_F(AlarmEngine, ShortBurstRecordingIsDiscardedOnTheTenthQuietCheck) {
    m_doc.Records().Edit(
        [&](CCameraRecordSet& records) { records.m_captureSettings.m_alarmRecording = TRUE; });
    // Two motion checks with frames open a recording file even though they do not reach the alarm.
    Checks(2, kMotion, true);
    EXPECT_EQ(Files(".avi"), 1);
    Checks(9, kQuiet, true);
    EXPECT_EQ(Files(".avi"), 1);
    Checks(1, kQuiet, true);
    // The tenth quiet check deletes the file, one check earlier than the unconfirmed pictures of
    // the earlier test.
    EXPECT_EQ(Files(".avi"), 0);
    EXPECT_EQ(Recording(), nullptr);
}

// Stopping in the middle of a recording finishes it: one that reached the alarm is kept in the
// camera's list and plays every frame; a burst short of the alarm is no recording and goes.
TEST_F(AlarmEngine, StoppingMonitoringKeepsAnAlarmRecordingAndDropsAShortBurst) {
    m_doc.Records().Edit(
        [&](CCameraRecordSet& records) { records.m_captureSettings.m_alarmRecording = TRUE; });
    for (const Burst& c : kBursts) {
        // Counted for each burst, because a kept recording from the first burst stays in the
        // folder.
        const int filesBefore = Files(".avi");
        ASSERT_TRUE(Engine().Start());
        EXPECT_TRUE(Engine().IsRunning());
        Checks(c.motionChecks, kMotion, true);
        EXPECT_EQ(Files(".avi"), filesBefore + 1) << c.motionChecks;
        Engine().Stop();
        EXPECT_FALSE(Engine().IsRunning());
        // Stopping sets the tray state to 0.
        EXPECT_EQ(m_trayState, 0);
        EXPECT_EQ(Files(".avi"), filesBefore + (c.kept ? 1 : 0)) << c.motionChecks;
        const CImageEntry* recording = Recording();
        ASSERT_EQ(recording != nullptr, c.kept) << c.motionChecks;
        if (recording) {
            const fs::path file = recording->GetFullPath();
            // A kept recording has one packet for each motion check that offered a frame.
            EXPECT_EQ(qm::test::PacketTimes(qm::test::ProbeAvi(file), 0).size(),
                      static_cast<size_t>(c.motionChecks));
            EXPECT_EQ(qm::test::DecodeErrors(file), "");
        }
    }
}

// Reading the image folder again frees the folder nodes that the pictures held back point at:
// an open recording ends as stopping ends it, the ring's pictures go, and the burst reaches its
// alarm with pictures of the folders read.
TEST_F(AlarmEngine, ReadingTheFolderAgainEndsTheRecordingAsStoppingDoesAndEmptiesTheRing) {
    m_doc.Records().Edit(
        [&](CCameraRecordSet& records) { records.m_captureSettings.m_alarmRecording = TRUE; });
    const auto listedRecordings = [&] {
        return std::count_if(m_doc.GetImages().begin(), m_doc.GetImages().end(),
                             [](const auto& image) { return image->m_eventType == EVT_AVI; });
    };
    for (const Burst& c : kBursts) {
        ASSERT_TRUE(Engine().Start());
        const int filesBefore = Files(".avi");
        Checks(c.motionChecks, kMotion, true);
        // Reading the folder again while a recording is open has to end it, and the idle steps
        // then finish the read.
        m_doc.ReadImageFolderAgain();
        while (m_doc.OnIdle()) {
        }
        EXPECT_EQ(Files(".avi"), filesBefore + (c.kept ? 1 : 0)) << c.motionChecks;
        // Each recording file on disk is listed, and each listed one has a file.
        EXPECT_EQ(listedRecordings(), Files(".avi")) << c.motionChecks;

        // More motion checks, as many as the engine's hold-off count, take each burst past its
        // alarm after the read.
        Checks(CActionHandler::kHoldOffChecks, kMotion, true);
        Engine().Stop();
        EXPECT_EQ(listedRecordings(), Files(".avi")) << c.motionChecks;
        for (const auto& image : m_doc.GetImages()) {
            // Every listed entry must point at a folder the document still holds, not at one the
            // read freed.
            EXPECT_TRUE(
                std::any_of(m_doc.GetFolders().begin(), m_doc.GetFolders().end(),
                            [&](const auto& folder) { return folder.get() == image->m_pFolder; }))
                << image->BuildFileName() << " after " << c.motionChecks;
        }
    }
    // A settings page's test recording lies in no folder of the store: it goes on.
    Engine().SetRecorder(
        std::make_unique<CAviWriter>((m_dir / "test.avi").string(), nullptr, 100, 64, 48, FALSE));
    m_doc.ReadImageFolderAgain();
    EXPECT_NE(Engine().GetRecorder(), nullptr);
    Engine().SetRecorder(nullptr);
}

TEST_F(AlarmEngine, FrameOfAnotherSizeFinishesAndKeepsTheRecording) {
    m_doc.Records().Edit(
        [&](CCameraRecordSet& records) { records.m_captureSettings.m_alarmRecording = TRUE; });
    Checks(5, kMotion, true);
    // A frame of another size cannot go into the open recording.
    m_capture.SetFrame(80, 60, 0x90);
    Engine().AddAviFrame();
    const CImageEntry* recording = Recording();
    ASSERT_NE(recording, nullptr);
    const fs::path file = recording->GetFullPath();
    // The five frames from before the size change are in the kept file.
    EXPECT_EQ(qm::test::PacketTimes(qm::test::ProbeAvi(file), 0).size(), 5u);
    EXPECT_EQ(qm::test::DecodeErrors(file), "");

    // The next motion starts a recording of the new size.
    Checks(1, kMotion, true);
    // The next motion check opens a second file for the new size.
    EXPECT_EQ(Files(".avi"), 2);
}

TEST_F(AlarmEngine, RecordingWithSoundCarriesTheSoundBuffers) {
    // Declares the test sound device with its samples before the library loads, so the library can
    // find it.
    qm::test::DeclareKestraTestDevice(qm::test::KestraTestSamples());
    CKestraLibrary library;
    ASSERT_TRUE(library.Load());
    InstallServices(&library);
    m_doc.Records().Edit([&](CCameraRecordSet& records) {
        CCaptureSettings& capture = records.m_captureSettings;
        capture.m_alarmRecording = TRUE;
        capture.m_recordSound = TRUE;
        capture.m_recordingAfterMotion = 0;
        capture.m_soundDevice = qm::test::kKestraTestDevice;
        capture.m_soundFormat = qm::test::kKestraTestFormat;
    });
    ASSERT_TRUE(Engine().Start());

    Checks(1, kMotion, true);
    const std::vector<BYTE> sound(1600, 0x11); // 100 ms
    for (int i = 0; i < 3; ++i) {
        // Three 100-millisecond buffers arrive during the recording.
        Engine().OnAudioData(sound.data(), static_cast<DWORD>(sound.size()));
    }
    Checks(4, kMotion, true);
    // Quiet checks let the recording finish before Stop closes it.
    Checks(11, kQuiet, true);
    Engine().Stop();
    const CImageEntry* recording = Recording();
    ASSERT_NE(recording, nullptr);
    auto probe = qm::test::ProbeAvi(recording->GetFullPath());
    EXPECT_EQ(probe["streams.stream.1.codec_type"], "audio");
    EXPECT_EQ(probe["streams.stream.1.sample_rate"], "8000");
    // One audio packet for each buffer passed to OnAudioData.
    EXPECT_EQ(qm::test::PacketTimes(probe, 1).size(), 3u);
}

// A recording kept without the sound its camera asks for says so, naming the file and why;
// one with its sound says nothing. Each such recording is told as the same kind for the camera,
// so that the notices count it as a repeat.
TEST_F(AlarmEngine, ARecordingThatWasToHaveSoundAndHasNoneIsTold) {
    const struct {
        const char* name;
        bool library;
        const char* device;
        bool sound;
        const char* told;
    } cases[] = {
        {"without the library", false, qm::test::kKestraTestDevice, false,
         "the sound-capture library is not loaded"},
        {"a device that is not there", true, "unplugged", false,
         "the sound device \"unplugged\" cannot record"},
        {"a silent device", true, qm::test::kKestraTestDevice, false,
         "no sound came from the sound device \"kestratest\""},
        {"with its sound", true, qm::test::kKestraTestDevice, true, nullptr},
    };
    qm::test::DeclareKestraTestDevice(qm::test::KestraTestSamples());
    CKestraLibrary library;
    ASSERT_TRUE(library.Load());
    std::vector<qm::Notice> notices;
    // Notices go to this vector instead of the user.
    qm::InstallUserServices(
        {.notice = [&](const qm::Notice& notice) { notices.push_back(notice); }});
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        notices.clear();
        // Installing the services again for each case switches the sound library on or off.
        InstallServices(c.library ? &library : nullptr);
        m_doc.Records().Edit([&](CCameraRecordSet& records) {
            CCaptureSettings& capture = records.m_captureSettings;
            capture.m_alarmRecording = TRUE;
            capture.m_recordSound = TRUE;
            capture.m_recordingAfterMotion = 0;
            capture.m_soundDevice = c.device;
            capture.m_soundFormat = qm::test::kKestraTestFormat;
        });
        ASSERT_TRUE(Engine().Start());
        // Two recordings per case, so the notices can be checked to be of one kind.
        for (int recording = 0; recording < 2; ++recording) {
            Checks(5, kMotion, true);
            if (c.sound) {
                const std::vector<BYTE> sound(1600, 0x11);
                Engine().OnAudioData(sound.data(), static_cast<DWORD>(sound.size()));
            }
            Checks(11, kQuiet, true);
        }
        Engine().Stop();
        if (!c.told) {
            EXPECT_TRUE(notices.empty()) << notices.front().text;
            continue;
        }
        ASSERT_EQ(notices.size(), 2u) << "one for each recording";
        for (const qm::Notice& notice : notices) {
            EXPECT_EQ(notice.kind, notices.front().kind);
            EXPECT_EQ(notice.camera, m_doc.GetTitle());
            EXPECT_NE(notice.text.find("has no sound"), std::string::npos) << notice.text;
            EXPECT_NE(notice.text.find(".avi"), std::string::npos) << notice.text;
            EXPECT_NE(notice.text.find(c.told), std::string::npos) << notice.text;
        }
    }
    qm::InstallUserServices({});
}

// Start sets both rate-limit times back to the fixed local time built below, so the first mail and
// upload after it are not held back.
TEST_F(AlarmEngine, StartOpensEveryRateLimitAndFailsWithoutACaptureWindow) {
    Engine().m_lastMail = qm::CurrentTime();
    Engine().m_lastUpload = qm::CurrentTime();
    ASSERT_TRUE(Engine().Start());
    std::tm local{};
    local.tm_year = 70;
    local.tm_mday = 1;
    local.tm_hour = 1;
    // A negative DST flag lets mktime decide whether daylight saving applies, as the engine's own
    // value needs.
    local.tm_isdst = -1;
    EXPECT_EQ(Engine().m_lastMail.load(), std::mktime(&local));
    EXPECT_EQ(Engine().m_lastUpload.load(), std::mktime(&local));

    // A capture window that cannot start makes Start fail.
    m_capture.m_canStart = FALSE;
    EXPECT_FALSE(Engine().Start());
}

} // namespace
