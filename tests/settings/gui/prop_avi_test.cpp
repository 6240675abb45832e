/*
 * Tests the AVI page of the camera settings sheet. It covers how the page shows and stores capture
 * settings, the duration field, and a test recording's statistics, level gauges and finished file.
 * It also checks that every way of leaving the page ends the recording without touching the file,
 * how the compressor is chosen, and how the page behaves without a picture or a sound library. The
 * fixture fixes time to m_now, declares a file-fed test sound device, points the camera's images
 * at a temporary folder with sound on, and stores the default compression. It installs the loaded
 * sound library as the action handler's service. Open then builds the whole CPropSheet on the AVI
 * page and records files the page would open instead of opening them.
 */
#include "engine/action_handler.h"
#include "engine/action_handler_fake_capture.h"
#include "engine/camera_settings_fields.h"
#include "engine/kestra_library.h"
#include "engine/kestra_test_device.h"
#include "engine/quillmere_doc.h"
#include "imaging/avi_compress_options.h"
#include "imaging/avi_container.h"
#include "platform/registry.h"
#include "platform/registry_profile.h"
#include "platform/string_ids.h"
#include "platform/string_table.h"
#include "platform/tick_clock.h"
#include "settings/gui/prop_avi.h"
#include "settings/gui/prop_sheet.h"
#include "support/avi_probe.h"
#include "support/collected_messages.h"
#include "support/temp_dir.h"

#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <iterator>
#include <memory>
#include <optional>
#include <vector>
#include <wx/checkbox.h>
#include <wx/choice.h>
#include <wx/gauge.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>

namespace fs = std::filesystem;

namespace {

// Index of the AVI page in CPropSheet: Open starts there, and the page-change case moves to the
// next index.
constexpr int kAviPage = 3;

// Reads a file's bytes so a later engine recording can be checked to leave the finished test file
// unchanged.
std::vector<char> Bytes(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// A camera with a fake capture window, the file-fed sound device and sound on, its settings
// sheet open on the AVI page; the clock moves only when the test says so.
class PropAvi : public ::testing::Test {
protected:
    // Members are built in declaration order, so m_dir, m_now, m_library and m_doc exist before
    // m_capture takes the document and before this body runs.
    PropAvi() : m_capture(m_doc) {
        qm::test::DeclareKestraTestDevice(qm::test::KestraTestSamples());
        // Ticks are read from m_now, which starts at 5000; tests move time forward by adding
        // milliseconds to it.
        qm::SetTickSource([this] { return m_now; });
        // The template path names a file that is never created in the temporary folder.
        CQuillmereDoc::SetTemplateFile((m_dir / "no template").string());
        m_doc.SetDefaults();
        m_doc.Records().Edit([&](CCameraRecordSet& records) {
            CCaptureSettings& capture = records.m_captureSettings;
            // The trailing slash matters because file names are appended to this folder text.
            capture.m_imageDir = m_dir.Path().string() + "/";
            capture.m_useSubFolder = FALSE;
            capture.m_alarmRecording = TRUE;
            capture.m_recordSound = TRUE;
            capture.m_soundDevice = qm::test::kKestraTestDevice;
            capture.m_soundFormat = qm::test::kKestraTestFormat;
        });
        m_doc.Records().Edit(
            [&](CCameraRecordSet& records) { records.m_eventSettings.m_addTitle = FALSE; });
        // Scanning the empty folder and running OnIdle until it returns false finishes the
        // document's idle work before any sheet opens.
        m_doc.ScanImageFolder("", nullptr);
        while (m_doc.OnIdle()) {
        }
        // The page then starts on the default codec; one test removes this stored value again.
        qm::WriteAviCompression(qm::DefaultAviCompressOptions());
        // Every test starts with a loaded sound library; PropAviWithoutSound installs other
        // services afterwards.
        EXPECT_TRUE(m_library.Load());
        CActionHandler::Services services;
        services.soundLibrary = &m_library;
        CActionHandler::InstallServices(services);
    }
    ~PropAvi() override {
        // The sheet goes first, while the dialog hook and services it may use are still installed.
        m_sheet.reset();
        qm::InstallAviOptionsDialog({});
        CActionHandler::InstallServices({});
        CQuillmereDoc::SetTemplateFile("");
        qm::SetTickSource({});
    }

    void Open() {
        m_sheet = std::make_unique<CPropSheet>(&m_doc, IDS_MENU_CAMERA_SETTINGS, nullptr, kAviPage);
        m_sheet->Show();
        // The dynamic_cast checks that the page at kAviPage really is the AVI page.
        m_page = dynamic_cast<CPropAvi*>(m_sheet->GetPage(kAviPage));
        ASSERT_NE(m_page, nullptr);
        // The page would open the finished test file; here its path is only recorded.
        m_page->m_openTestFile = [this](const std::string& path) { m_opened.push_back(path); };
    }
    template <typename Control> Control* Find(int id) const {
        return static_cast<Control*>(m_page->FindWindow(id));
    }
    void Press(int id) {
        // The click goes through the button's own event processing, so the page's bound handler
        // runs as for a real click.
        wxCommandEvent click(wxEVT_BUTTON, id);
        click.SetEventObject(m_page->FindWindow(id));
        m_page->FindWindow(id)->ProcessWindowEvent(click);
    }
    wxString Statistics() const {
        return Find<wxStaticText>(CPropAvi::IDC_TEST_STATISTICS)->GetLabel();
    }
    CActionHandler& Engine() { return m_doc.m_actionHandler; }

    // Starts a test recording and feeds it three frames a second apart and a sound buffer.
    void RecordThreeFrames() {
        m_page->OnTest();
        ASSERT_TRUE(m_page->IsTestRunning());
        const std::vector<BYTE> sound(1600, 0x11);
        for (int i = 0; i < 3; ++i) {
            m_page->OnFrameProcessed();
            m_page->OnAudioLevel(sound.data(), static_cast<DWORD>(sound.size()));
            // One second per frame, so the file's three frames lie 1000 ms apart on the fake
            // clock.
            m_now += 1000;
        }
    }

    qm::test::TempDir m_dir;
    std::uint64_t m_now = 5000;
    CKestraLibrary m_library;
    CQuillmereDoc m_doc;
    qm::test::FakeCapture m_capture;
    std::unique_ptr<CPropSheet> m_sheet;
    CPropAvi* m_page = nullptr;
    std::vector<std::string> m_opened;
};

TEST_F(PropAvi, ShowsTheSettingsAndListsTheSoundLibrarysDevice) {
    m_doc.Records().Edit([&](CCameraRecordSet& records) {
        records.m_captureSettings.m_recordingAfterMotion = 90000;
    });
    Open();
    // The trigger check box is hidden on this page.
    EXPECT_FALSE(Find<wxCheckBox>(CPropAvi::IDC_TRIGGER_AVI)->IsShown());
    EXPECT_TRUE(Find<wxCheckBox>(CPropAvi::IDC_CAPTURE_AVI)->GetValue());
    EXPECT_TRUE(Find<wxCheckBox>(CPropAvi::IDC_ADD_SOUND)->GetValue());
    // 90000 ms is shown as "1 min 30 s".
    EXPECT_EQ(Find<wxTextCtrl>(CPropAvi::IDC_INCLUDE_NEXT)->GetValue(), "1 min 30 s");
    EXPECT_EQ(Find<wxChoice>(CPropAvi::IDC_SOUND_DEVICE)->GetStringSelection(),
              qm::test::kKestraTestDevice);
    EXPECT_EQ(Find<wxChoice>(CPropAvi::IDC_SOUND_FORMAT)->GetStringSelection(),
              qm::test::kKestraTestFormat);
    // With sound on, the page opens the sound object as soon as it is shown.
    EXPECT_NE(Engine().GetSoundObject(), nullptr);

    // Clearing capture disables the sound and duration controls and closes the sound object the
    // page had opened.
    Find<wxCheckBox>(CPropAvi::IDC_CAPTURE_AVI)->SetValue(false);
    m_page->OnControlChanged();
    EXPECT_FALSE(Find<wxChoice>(CPropAvi::IDC_SOUND_DEVICE)->IsEnabled());
    EXPECT_FALSE(Find<wxTextCtrl>(CPropAvi::IDC_INCLUDE_NEXT)->IsEnabled());
    EXPECT_EQ(Engine().GetSoundObject(), nullptr);
}

// The camera's microphone is not plugged in: an edit elsewhere on the page leaves the camera's
// device and format in its file for when it is back.
TEST_F(PropAvi, AnUnpluggedSoundDeviceStaysTheCamerasAfterAnEdit) {
    m_doc.Records().Edit([&](CCameraRecordSet& records) {
        records.m_captureSettings.m_soundDevice = "USB Microphone";
        records.m_captureSettings.m_soundFormat = "48.000 kHz, 16 Bit, Stereo";
    });
    Open();
    // The camera's device is not in the library's list, so the choice shows no selection.
    EXPECT_EQ(Find<wxChoice>(CPropAvi::IDC_SOUND_DEVICE)->GetSelection(), wxNOT_FOUND);
    Find<wxTextCtrl>(CPropAvi::IDC_INCLUDE_NEXT)->SetValue("20");
    ASSERT_TRUE(m_sheet->PressOk());
    const std::string file = (m_dir / "Door.qlm").string();
    ASSERT_TRUE(m_doc.OnSaveDocument(file));
    CQuillmereDoc saved;
    ASSERT_TRUE(saved.OnOpenDocument(file));
    // A bare "20" is taken as seconds and stored as 20000 ms.
    EXPECT_EQ(saved.Records().Capture().m_recordingAfterMotion, 20000u);
    // The device and format stay the camera's, though the choice showed none.
    EXPECT_EQ(saved.Records().Capture().m_soundDevice, "USB Microphone");
    EXPECT_EQ(saved.Records().Capture().m_soundFormat, "48.000 kHz, 16 Bit, Stereo");
}

// A text that is no duration in the field's range stops OK and leaves the camera's 10 s.
struct DurationCase {
    // The text typed into the field, the value expected afterwards in milliseconds, and whether OK
    // accepts it.
    const char* text;
    DWORD stored;
    bool taken = true;
};

// Gives each case a readable name in test output.
void PrintTo(const DurationCase& c, std::ostream* out) {
    *out << '"' << c.text << "\" stored as " << c.stored;
}

class PropAviDuration : public PropAvi, public ::testing::WithParamInterface<DurationCase> {};

TEST_P(PropAviDuration, IsStoredInMillisecondsWithinTheFieldsRange) {
    m_doc.Records().Edit([](CCameraRecordSet& records) {
        records.m_captureSettings.m_recordingAfterMotion = 10000;
    });
    Open();
    Find<wxTextCtrl>(CPropAvi::IDC_INCLUDE_NEXT)->SetValue(GetParam().text);
    qm::test::CollectedMessages messages;
    ASSERT_EQ(m_sheet->PressOk(), GetParam().taken);
    EXPECT_EQ(messages.Take().size(), GetParam().taken ? 0u : 1u);
    EXPECT_EQ(m_doc.Records().Capture().m_recordingAfterMotion, GetParam().stored);
    // Whatever the field held, sound stays on with the same device, and the sound object the page
    // opened is closed after OK.
    EXPECT_TRUE(m_doc.Records().Capture().m_recordSound);
    EXPECT_EQ(m_doc.Records().Capture().m_soundDevice, qm::test::kKestraTestDevice);
    EXPECT_EQ(Engine().GetSoundObject(), nullptr);
}

// "1 min 30 s" is 90 s, stored as 90000; "0" stays 0, and "24 h" is 86400 s, stored as 86400000.
// The last three are refused with one message each, and the earlier 10000 stays.
INSTANTIATE_TEST_SUITE_P(Settings, PropAviDuration,
                         ::testing::Values(DurationCase{"1 min 30 s", 90000}, DurationCase{"0", 0},
                                           DurationCase{"24 h", 86400000},
                                           DurationCase{"-30", 10000, false},
                                           DurationCase{"99999999 h", 10000, false},
                                           DurationCase{"soon", 10000, false}));

// The rate is the frames before this one over the time since the start, in frames a second
// to two decimals; in the start millisecond there is none.
TEST_F(PropAvi, StatisticsGiveTheRateSoFarAndNoneInTheStartMillisecond) {
    Open();
    m_page->OnTest();
    ASSERT_TRUE(m_page->IsTestRunning());
    m_page->OnFrameProcessed();
    // The first frame comes in the start millisecond, so no time has passed and the rate is 0.
    EXPECT_EQ(Statistics(), "0 Seconds\n1 Frames\n0 fps\n");
    m_now += 2000;
    m_page->OnFrameProcessed();
    // After 2000 ms, one earlier frame over 2 s gives 0.5 fps.
    EXPECT_EQ(Statistics(), "2 Seconds\n2 Frames\n0.5 fps\n");
    m_now += 1000;
    m_page->OnFrameProcessed();
    // After 3000 ms, two earlier frames over 3 s give 0.666…, shown as 0.67.
    EXPECT_EQ(Statistics(), "3 Seconds\n3 Frames\n0.67 fps\n");
}

TEST_F(PropAvi, LevelsFollowTheFirstSampleAndShortBuffersLeaveThem) {
    Open();
    ASSERT_NE(Engine().GetSoundObject(), nullptr);
    const BYTE loud[] = {0x00, 0x7F, 0x00, 0x80};
    m_page->OnAudioLevel(loud, sizeof loud);
    EXPECT_EQ(Find<wxGauge>(CPropAvi::IDC_LEFT_LEVEL)->GetValue(), 255);
    // The right gauge matches the left because the test format has one channel.
    EXPECT_EQ(Find<wxGauge>(CPropAvi::IDC_RIGHT_LEVEL)->GetValue(), 255); // mono: as the left
    const BYTE half[] = {0x00};
    m_page->OnAudioLevel(half, sizeof half);
    // A one-byte buffer is too short to change the gauges, so they keep the 255 from before.
    EXPECT_EQ(Find<wxGauge>(CPropAvi::IDC_LEFT_LEVEL)->GetValue(), 255);
}

TEST_F(PropAvi, StopFinishesTheTestFileWithSoundAndOpensIt) {
    Open();
    RecordThreeFrames();
    // A second press of Test stops the recording, finishes the file and hands it to the open hook.
    m_page->OnTest();
    EXPECT_FALSE(m_page->IsTestRunning());
    ASSERT_EQ(m_opened.size(), 1u);
    const fs::path file = m_opened[0];
    EXPECT_EQ(file, m_dir / "test.avi");
    auto probe = qm::test::ProbeAvi(file);
    // The picture size comes from the fake capture, and the second stream is the test device's
    // sound.
    EXPECT_EQ(probe["streams.stream.0.width"], "64");
    EXPECT_EQ(probe["streams.stream.0.height"], "48");
    EXPECT_EQ(probe["streams.stream.1.codec_type"], "audio");
    EXPECT_EQ(probe["streams.stream.1.sample_rate"], "8000");
    EXPECT_EQ(probe["streams.stream.1.channels"], "1");
    // Three video packets, one for each frame fed.
    EXPECT_EQ(qm::test::PacketTimes(probe, 0).size(), 3u);
    EXPECT_EQ(qm::test::DecodeErrors(file), "");
}

// The ways a running test recording can be left: a page change, Cancel, Close, Apply, or
// destroying the sheet.
enum class WayOut { kPageChange, kCancel, kClose, kApply, kDestroy };

void PrintTo(WayOut way, std::ostream* out) {
    switch (way) {
    case WayOut::kPageChange:
        *out << "kPageChange";
        break;
    case WayOut::kCancel:
        *out << "kCancel";
        break;
    case WayOut::kClose:
        *out << "kClose";
        break;
    case WayOut::kApply:
        *out << "kApply";
        break;
    case WayOut::kDestroy:
        *out << "kDestroy";
        break;
    }
}

class PropAviWayOut : public PropAvi, public ::testing::WithParamInterface<WayOut> {};

TEST_P(PropAviWayOut, EndsTheTestRecordingAndMonitoringLeavesTheFileAlone) {
    Open();
    RecordThreeFrames();
    switch (GetParam()) {
    case WayOut::kPageChange:
        ASSERT_TRUE(m_sheet->SetActivePage(kAviPage + 1));
        break;
    case WayOut::kCancel:
        m_sheet->PressCancel();
        break;
    case WayOut::kClose:
        m_sheet->Close();
        break;
    case WayOut::kApply:
        ASSERT_TRUE(m_sheet->PressApply());
        break;
    case WayOut::kDestroy:
        m_sheet.reset();
        break;
    }
    // Each way out stops the recording and the sound object, and opens nothing, since the file is
    // only opened when Test is pressed again.
    EXPECT_EQ(Engine().GetRecorder(), nullptr);
    EXPECT_EQ(Engine().GetSoundObject(), nullptr);
    EXPECT_TRUE(m_opened.empty());
    const fs::path file = m_dir / "test.avi";
    // The file is still finished, with all three frames, and decodes without errors.
    EXPECT_EQ(qm::test::PacketTimes(qm::test::ProbeAvi(file), 0).size(), 3u);
    EXPECT_EQ(qm::test::DecodeErrors(file), "");

    // A normal engine recording after the test must not write into test.avi, so its bytes must
    // stay exactly the same.
    const std::vector<char> finished = Bytes(file);
    ASSERT_TRUE(Engine().Start());
    const std::vector<BYTE> sound(1600, 0x22);
    for (int i = 0; i < 3; ++i) {
        Engine().AddAviFrame();
        Engine().OnAudioData(sound.data(), static_cast<DWORD>(sound.size()));
        m_now += 1000;
    }
    Engine().Stop();
    EXPECT_EQ(Bytes(file), finished);
}

INSTANTIATE_TEST_SUITE_P(Settings, PropAviWayOut,
                         ::testing::Values(WayOut::kPageChange, WayOut::kCancel, WayOut::kClose,
                                           WayOut::kApply, WayOut::kDestroy));

TEST_F(PropAvi, ChangeShowsAndStoresTheChosenCompressorAndCancelKeepsIt) {
    // The code of the DIB codec, set by the dialog hook and expected back from the stored options.
    constexpr DWORD kDib = qm::MakeFourCC('D', 'I', 'B', ' ');
    // The codec the user picks in the options dialog; none: Cancel.
    std::optional<DWORD> choice = kDib;
    int asked = 0;
    // Stands in for the compressor options dialog; returning FALSE acts as Cancel.
    qm::InstallAviOptionsDialog([&](wxWindow* owner, AVICOMPRESSOPTIONS& options) -> BOOL {
        ++asked;
        // The dialog must be owned by the page.
        EXPECT_EQ(owner, m_page);
        if (!choice) {
            return FALSE;
        }
        options.fccHandler = *choice;
        return TRUE;
    });
    Open();
    auto* compressor = Find<wxTextCtrl>(CPropAvi::IDC_COMPRESSOR);
    EXPECT_EQ(compressor->GetValue().utf8_string(), qm::LoadString(IDS_AVI_CODEC_MJPG));

    Press(CPropAvi::IDC_CHANGE_COMPRESSOR);
    EXPECT_EQ(asked, 1);
    EXPECT_EQ(compressor->GetValue().utf8_string(), qm::LoadString(IDS_AVI_CODEC_DIB));
    // Change needs a picture but writes no test file.
    EXPECT_FALSE(std::filesystem::exists(m_dir / "test.avi")) << "no recording without frames";
    AVICOMPRESSOPTIONS stored;
    // The choice is stored at once, not at OK or Apply.
    ASSERT_TRUE(qm::ReadAviCompression(stored));
    EXPECT_EQ(stored.fccHandler, kDib);

    // With no choice the dialog is cancelled, and both the shown name and the stored codec keep
    // DIB.
    choice.reset();
    Press(CPropAvi::IDC_CHANGE_COMPRESSOR);
    EXPECT_EQ(asked, 2);
    EXPECT_EQ(compressor->GetValue().utf8_string(), qm::LoadString(IDS_AVI_CODEC_DIB));
    ASSERT_TRUE(qm::ReadAviCompression(stored));
    EXPECT_EQ(stored.fccHandler, kDib);

    // The test recording is made with the choice, and without asking again.
    RecordThreeFrames();
    m_page->OnTest();
    EXPECT_EQ(asked, 2);
    // "rawvideo" shows the DIB choice was used, and asked staying at 2 shows Test opened no
    // dialog.
    EXPECT_EQ(qm::test::ProbeAvi(m_dir / "test.avi")["streams.stream.0.codec_name"], "rawvideo");
}

// Test and Change need a picture of the camera: without one the page says why beside Test, asks
// for no compressor and records nothing.
TEST_F(PropAvi, WithoutAPictureTestAndChangeSayWhy) {
    int asked = 0;
    qm::InstallAviOptionsDialog([&](wxWindow*, AVICOMPRESSOPTIONS&) -> BOOL {
        ++asked;
        return TRUE;
    });
    Open();
    // Removing the camera's picture is what makes both buttons refuse.
    m_capture.DropFrame();
    for (const int button : {CPropAvi::IDC_TEST, CPropAvi::IDC_CHANGE_COMPRESSOR}) {
        // The label is cleared so the check only sees text written by this press.
        Find<wxStaticText>(CPropAvi::IDC_TEST_STATISTICS)->SetLabel("");
        Press(button);
        EXPECT_EQ(Statistics().utf8_string(), qm::LoadString(IDS_NO_PICTURE_YET)) << button;
        EXPECT_FALSE(m_page->IsTestRunning()) << button;
    }
    EXPECT_EQ(asked, 0);
    EXPECT_FALSE(std::filesystem::exists(m_dir / "test.avi"));
}

// Nothing stored yet: the page shows the default, which a test recording uses and keeps without
// asking; only Change asks.
TEST_F(PropAvi, WithNoCompressorStoredTheDefaultIsShownUsedAndKept) {
    // Removes the compression the fixture stored, so nothing is stored when the page opens.
    CRegistry(qm::GetProfileKey(), HKEY_CURRENT_USER).DeleteValue("AVI_Compression");
    int asked = 0;
    qm::InstallAviOptionsDialog([&](wxWindow*, AVICOMPRESSOPTIONS& options) -> BOOL {
        ++asked;
        options.fccHandler = qm::MakeFourCC('D', 'I', 'B', ' ');
        return TRUE;
    });
    Open();
    auto* compressor = Find<wxTextCtrl>(CPropAvi::IDC_COMPRESSOR);
    EXPECT_EQ(compressor->GetValue().utf8_string(), qm::LoadString(IDS_AVI_CODEC_MJPG));

    m_page->OnTest();
    ASSERT_TRUE(m_page->IsTestRunning());
    EXPECT_EQ(asked, 0);
    AVICOMPRESSOPTIONS stored;
    ASSERT_TRUE(qm::ReadAviCompression(stored));
    // Starting a test stores the default options without asking.
    EXPECT_EQ(stored.fccHandler, qm::DefaultAviCompressOptions().fccHandler);
    EXPECT_EQ(stored.dwQuality, qm::DefaultAviCompressOptions().dwQuality);
    EXPECT_EQ(compressor->GetValue().utf8_string(), qm::LoadString(IDS_AVI_CODEC_MJPG));
}

// The ways the sound library can be missing: none installed, a file that is not there, and one
// that lacks an entry point.
enum class NoSound { kNotInstalled, kFileMissing, kEntryPointMissing };

void PrintTo(NoSound how, std::ostream* out) {
    switch (how) {
    case NoSound::kNotInstalled:
        *out << "kNotInstalled";
        break;
    case NoSound::kFileMissing:
        *out << "kFileMissing";
        break;
    case NoSound::kEntryPointMissing:
        *out << "kEntryPointMissing";
        break;
    }
}

class PropAviWithoutSound : public PropAvi, public ::testing::WithParamInterface<NoSound> {
protected:
    // Runs after PropAvi's constructor, so the services installed here replace the loaded library.
    PropAviWithoutSound() {
        CActionHandler::Services services;
        switch (GetParam()) {
        case NoSound::kNotInstalled:
            // No sound library is installed at all.
            break;
        case NoSound::kFileMissing:
            // Load fails on a file that is not there, and the unloaded library is installed
            // anyway.
            EXPECT_FALSE(m_missing.Load((m_dir / "libkestra.so").string()));
            services.soundLibrary = &m_missing;
            break;
        case NoSound::kEntryPointMissing:
            // Load fails on this library, and it is installed anyway.
            EXPECT_FALSE(m_missing.Load(qm::ProgramFolder() + "libkestra_without_get_format.so"));
            services.soundLibrary = &m_missing;
            break;
        }
        CActionHandler::InstallServices(services);
    }

    // The services point at this member, so it must live as long as the fixture.
    CKestraLibrary m_missing;
};

TEST_P(PropAviWithoutSound, SoundListsStayEmptyAndTheTestRecordsVideoOnly) {
    Open();
    auto* addSound = Find<wxCheckBox>(CPropAvi::IDC_ADD_SOUND);
    // Without a library, add sound is unchecked and disabled even though the camera has sound
    // recording on.
    EXPECT_FALSE(addSound->GetValue());
    EXPECT_FALSE(addSound->IsEnabled());
    for (int id : {CPropAvi::IDC_SOUND_DEVICE, CPropAvi::IDC_SOUND_FORMAT}) {
        EXPECT_EQ(Find<wxChoice>(id)->GetCount(), 0u);
        EXPECT_FALSE(Find<wxChoice>(id)->IsEnabled());
    }
    EXPECT_EQ(Engine().GetSoundObject(), nullptr);

    // Checked behind the page's back, sound still opens nothing.
    addSound->SetValue(true);
    m_page->OnControlChanged();
    EXPECT_FALSE(addSound->IsEnabled());
    EXPECT_EQ(Engine().GetSoundObject(), nullptr);
    // Cleared again before recording, so the recording runs with sound unchecked.
    addSound->SetValue(false);
    m_page->OnControlChanged();

    RecordThreeFrames();
    m_page->OnTest();
    ASSERT_EQ(m_opened.size(), 1u);
    auto probe = qm::test::ProbeAvi(m_opened[0]);
    EXPECT_EQ(probe["streams.stream.0.codec_type"], "video");
    // The file has no second stream: video only.
    EXPECT_EQ(probe.count("streams.stream.1.codec_type"), 0u);
    EXPECT_EQ(qm::test::PacketTimes(probe, 0).size(), 3u);
    EXPECT_EQ(qm::test::DecodeErrors(m_opened[0]), "");

    // An edit elsewhere keeps the camera's sound device for when the library is back.
    Find<wxTextCtrl>(CPropAvi::IDC_INCLUDE_NEXT)->SetValue("20");
    ASSERT_TRUE(m_sheet->PressOk());
    const CCaptureSettings& stored = m_doc.Records().Capture();
    EXPECT_EQ(stored.m_recordingAfterMotion, 20000u);
    // OK stores sound as off but keeps the camera's device and format.
    EXPECT_FALSE(stored.m_recordSound);
    EXPECT_EQ(stored.m_soundDevice, qm::test::kKestraTestDevice);
    EXPECT_EQ(stored.m_soundFormat, qm::test::kKestraTestFormat);
    // With no library, the engine's own recording also opens no sound object.
    ASSERT_TRUE(Engine().Start());
    EXPECT_EQ(Engine().GetSoundObject(), nullptr);
    Engine().Stop();
}

INSTANTIATE_TEST_SUITE_P(Settings, PropAviWithoutSound,
                         ::testing::Values(NoSound::kNotInstalled, NoSound::kFileMissing,
                                           NoSound::kEntryPointMissing));

} // namespace
