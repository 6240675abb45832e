/*
 * Exercises CPictureCtrl, placed inside a parent panel that counts its layouts in a shown frame,
 * as it loads pictures, recordings, sounds and unreadable files. SetUp writes every file the tests
 * load into a temporary folder. It also makes m_now the tick source, so a test moves playback time
 * by adding to m_now and calling OnClipTimer. Clip ends come back through m_queue, so tests that
 * check the state after an end call RunPending first. The screen tests read real pixels at the
 * control's centre.
 */
#include "imaging/avi_container.h"
#include "imaging/avi_writer.h"
#include "imaging/image.h"
#include "platform/dispatch_queue.h"
#include "platform/registry_profile.h"
#include "platform/tick_clock.h"
#include "platform/wave_player.h"
#include "shell/gui/picture_ctrl.h"
#include "support/gui_events.h"
#include "support/screen_pixels.h"
#include "support/temp_dir.h"

#include <cstdlib>
#include <fstream>
#include <gtest/gtest.h>
#include <utility>
#include <wx/frame.h>
#include <wx/panel.h>

namespace {

namespace fs = std::filesystem;

// Fills the whole picture with red 10 and green 20, so the blue value alone tells pictures apart
// and BlueOf can read it from any one pixel.
std::unique_ptr<CImage> Picture(int width, int height, BYTE blue) {
    auto image = std::make_unique<CImage>();
    image->Create(width, height, 24, -1);
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            image->SetPixelRGB(x, y, 10, 20, blue);
        }
    }
    return image;
}

// Reads the blue of the top-left pixel, which is the whole picture's colour for pictures made by
// Picture; returns 0 when nothing is shown.
BYTE BlueOf(const CImage* image) {
    BYTE red = 0, green = 0, blue = 0;
    if (image) {
        image->GetPixelRGB(0, 0, red, green, blue);
    }
    return blue;
}

// Builds a RIFF WAVE file in memory: a 16-byte PCM fmt chunk for one channel at 8000 samples a
// second, 16000 bytes a second, 2-byte frames of 16 bits, then the given number of two-byte
// samples. WaveFile(800) holds 1600 data bytes, a tenth of a second; the alarm's 8000 * 30 lasts
// thirty seconds.
std::string WaveFile(int samples) {
    // Appends the value as the given number of little-endian bytes, lowest first, which is how
    // RIFF stores its numbers.
    auto le = [](std::string& out, std::uint32_t value, int bytes) {
        for (int i = 0; i < bytes; ++i) {
            out += static_cast<char>(value >> (8 * i) & 0xFF);
        }
    };
    std::string body = "WAVEfmt ";
    le(body, 16, 4);
    le(body, 1, 2);
    le(body, 1, 2);
    le(body, 8000, 4);
    le(body, 16000, 4);
    le(body, 2, 2);
    le(body, 16, 2);
    body += "data";
    le(body, static_cast<std::uint32_t>(samples * 2), 4);
    body += std::string(static_cast<size_t>(samples) * 2, '\x01');
    std::string file = "RIFF";
    // The RIFF size counts everything after itself: the WAVE tag, the fmt chunk and the data
    // chunk.
    le(file, static_cast<std::uint32_t>(body.size()), 4);
    return file + body;
}

// The parent counts its layouts.
class Parent : public wxPanel {
public:
    // Each wxEVT_SIZE counts as one layout; Skip lets the panel's own size handling still run.
    explicit Parent(wxWindow* frame) : wxPanel(frame) {
        Bind(wxEVT_SIZE, [this](wxSizeEvent& event) {
            ++layouts;
            event.Skip();
        });
    }
    int layouts = 0;
};

class PictureCtrl : public testing::Test {
protected:
    void SetUp() override {
        // Fixes the profile key, so settings the control reads and writes go to one known place.
        qm::SetProfileKey("SOFTWARE\\Merrowin\\Quillmere");
        // Playback time comes from m_now, which starts at 5000 ms; the tests move it forward
        // instead of waiting.
        qm::SetTickSource([this] { return m_now; });
        // Sound goes to a file in the private HOME; no sound card is needed.
        const fs::path home = std::getenv("HOME");
        std::ofstream(home / ".asoundrc")
            << "pcm.!default { type file slave.pcm \"null\" file \""
            << (home / "played.raw").string() << "\" format \"raw\" }\n";
        m_frame = new wxFrame(nullptr, wxID_ANY, "pictures", {20, 20}, {400, 320});
        m_parent = new Parent(m_frame);
        // The control is 320 by 240, so its centre lies at (160, 120) from its top-left corner,
        // the point the screen test reads.
        m_control = new CPictureCtrl(m_parent);
        m_control->SetSize(0, 0, 320, 240);
        m_frame->Show();
        // A recording of three frames at 0, 100 and 200 ms, each another blue.
        AVICOMPRESSOPTIONS options = qm::DefaultAviCompressOptions();
        // The compression options must be stored before the writer is made; if storing them fails,
        // SetUp stops and the test body does not run.
        options.fccHandler = qm::MakeFourCC('D', 'I', 'B', ' ');
        ASSERT_TRUE(qm::WriteAviCompression(options));
        {
            // The braces end the writer's lifetime before any test opens clip.avi. Frames are 32
            // by 24 with blues 50, 100 and 150.
            CAviWriter writer(File("clip.avi"), nullptr, 10, 32, 24);
            for (int i = 0; i < 3; ++i) {
                ASSERT_TRUE(writer.AddImage(Picture(32, 24, static_cast<BYTE>(50 * (i + 1))).get(),
                                            static_cast<DWORD>(100 * i)));
            }
        }
        ASSERT_TRUE(Picture(64, 48, 7)->SaveAs(File("photo.jpg")));
        std::ofstream(File("sound.wav"), std::ios::binary) << WaveFile(800);
        // junk.jpg has a picture's extension but holds text, so LoadFile has to refuse it by its
        // content.
        std::ofstream(File("junk.jpg")) << "this is no picture";
    }
    void TearDown() override {
        // Destroying the frame takes the parent and the control with it. The wave is stopped and
        // the tick source cleared, so no later test sees this test's sound or clock.
        m_frame->Destroy();
        qm::StopWave();
        qm::SetTickSource({});
    }
    std::string File(const std::string& name) const { return (m_dir / name).string(); }

    qm::DispatchQueue m_queue;
    qm::test::TempDir m_dir;
    std::uint64_t m_now = 5000;
    wxFrame* m_frame = nullptr;
    Parent* m_parent = nullptr;
    CPictureCtrl* m_control = nullptr;
};

TEST_F(PictureCtrl, LoadFileShowsPicturesPlaysRecordingsAndRefusesTheRest) {
    // Each case gives LoadFile's result, whether playback runs, whether the control counts as
    // audio only, and the width it reports. A width of 1 means no image: a sound is accepted
    // (TRUE) yet keeps width 1.
    struct Case {
        const char* name;
        BOOL shown;
        bool playing;
        bool audioOnly;
        int width;
    };
    const Case cases[] = {
        {"photo.jpg", TRUE, false, true, 64},   {"clip.avi", TRUE, true, false, 32},
        {"sound.wav", TRUE, true, true, 1},     {"junk.jpg", FALSE, false, true, 1},
        {"missing.avi", FALSE, false, true, 1}, {"", FALSE, false, true, 1},
    };
    for (const Case& c : cases) {
        // An empty name loads the empty path, not a file in the folder.
        const std::string path = *c.name ? File(c.name) : std::string();
        EXPECT_EQ(m_control->LoadFile(path), c.shown) << c.name;
        EXPECT_EQ(m_control->IsPlaying() != FALSE, c.playing) << c.name;
        EXPECT_EQ(m_control->IsAudioOnly() != FALSE, c.audioOnly) << c.name;
        EXPECT_EQ(m_control->GetImageWidth(), c.width) << c.name;
        // An image is shown only for a picture or a recording's frame; a sound is accepted but
        // leaves no image.
        EXPECT_EQ(m_control->GetShownImage() != nullptr, c.shown && c.width > 1) << c.name;
        // Closing the clip and stopping the wave between cases keeps one case's clip or sound from
        // carrying into the next.
        m_control->CloseClip();
        qm::StopWave();
    }
}

TEST_F(PictureCtrl, AnotherAspectLaysTheParentOutOnce) {
    ASSERT_TRUE(Picture(64, 48, 1)->SaveAs(File("a.bmp")));
    ASSERT_TRUE(Picture(128, 96, 2)->SaveAs(File("b.bmp")));
    ASSERT_TRUE(Picture(160, 90, 3)->SaveAs(File("wide.bmp")));
    // a.bmp and b.bmp are both 4:3 and wide.bmp is 16:9. The first load and each change of aspect
    // lay the parent out once; loading the same aspect again does not lay it out at all.
    const struct {
        const char* name;
        int layouts;
    } steps[] = {{"a.bmp", 1}, {"b.bmp", 0}, {"wide.bmp", 1}, {"wide.bmp", 0}};
    for (const auto& step : steps) {
        m_parent->layouts = 0;
        ASSERT_TRUE(m_control->LoadFile(File(step.name)));
        EXPECT_EQ(m_parent->layouts, step.layouts) << step.name;
    }
    // A sound keeps the aspect of what was shown before.
    m_parent->layouts = 0;
    ASSERT_TRUE(m_control->LoadFile(File("sound.wav")));
    EXPECT_EQ(m_parent->layouts, 0);
}

TEST_F(PictureCtrl, RecordingShowsFramesAtTheirTimesAndEndsOnItsFirstFrame) {
    ASSERT_TRUE(m_control->LoadFile(File("clip.avi")));
    EXPECT_EQ(BlueOf(m_control->GetShownImage()), 50);
    m_now += 99;
    // At 99 ms the second frame, due at 100, is not yet due, so the first frame stays.
    m_control->OnClipTimer();
    EXPECT_EQ(BlueOf(m_control->GetShownImage()), 50);
    m_now += 1;
    m_control->OnClipTimer();
    EXPECT_EQ(BlueOf(m_control->GetShownImage()), 100);
    // Late steps pass over the frames they missed.
    m_now += 150;
    // At 250 ms the frame due at 200 is shown.
    m_control->OnClipTimer();
    EXPECT_EQ(BlueOf(m_control->GetShownImage()), 150);
    EXPECT_TRUE(m_control->IsPlaying());
    m_now += 50;
    // At 300 ms, past the last frame, the clip stops playing. The stopped state and the return to
    // the first frame are checked only after RunPending runs the queued end notice.
    m_control->OnClipTimer();
    EXPECT_FALSE(m_control->IsPlaying());
    m_queue.RunPending();
    EXPECT_EQ(m_control->GetPlayState(), CPictureCtrl::kStopped);
    EXPECT_EQ(BlueOf(m_control->GetShownImage()), 50);
}

// The control keeps what it shows scaled between paints: each new picture, though of the same
// size (and perhaps at the address of the one before), and each frame of a recording must reach
// the screen.
TEST_F(PictureCtrl, EachNewPictureAndFrameIsOnTheScreenNotTheOneKeptBefore) {
    ASSERT_TRUE(Picture(64, 48, 200)->SaveAs(File("first.bmp")));
    ASSERT_TRUE(Picture(64, 48, 90)->SaveAs(File("second.bmp")));
    const wxPoint centre = m_control->GetScreenPosition() + wxPoint(160, 120);
    for (const auto& [file, blue] :
         {std::pair{"first.bmp", 200}, {"second.bmp", 90}, {"first.bmp", 200}}) {
        ASSERT_TRUE(m_control->LoadFile(File(file)));
        EXPECT_TRUE(qm::test::WaitForScreenPixel(centre, wxColour(10, 20, blue))) << file;
    }
    ASSERT_TRUE(m_control->LoadFile(File("clip.avi")));
    EXPECT_TRUE(qm::test::WaitForScreenPixel(centre, wxColour(10, 20, 50)));
    m_now += 100;
    m_control->OnClipTimer();
    EXPECT_TRUE(qm::test::WaitForScreenPixel(centre, wxColour(10, 20, 100)));
}

// The end notice of a clip that was replaced does not stop the next one.
TEST_F(PictureCtrl, EndOfAReplacedClipLeavesTheNextPlaying) {
    ASSERT_TRUE(m_control->LoadFile(File("clip.avi")));
    // 300 ms after the start the first clip ends, and its end notice is queued but has not run
    // when the second load starts.
    m_now += 300;
    m_control->OnClipTimer();
    ASSERT_TRUE(m_control->LoadFile(File("clip.avi")));
    m_queue.RunPending();
    EXPECT_TRUE(m_control->IsPlaying());
}

// A sound clip played to its end leaves the sound output to whoever plays next, such as an
// alarm, whose sound closing the clip then does not cut.
TEST_F(PictureCtrl, ASoundClipAtItsEndLeavesTheNextSoundPlaying) {
    ASSERT_TRUE(m_control->LoadFile(File("sound.wav")));
    ASSERT_TRUE(qm::IsWavePlaying());
    // The 800-sample sound lasts a tenth of a second, so the wave ends on its own; the timer step
    // then lets the control see that the clip is over.
    EXPECT_TRUE(qm::test::RunEventsUntil([] { return !qm::IsWavePlaying(); }));
    m_now += 1000;
    m_control->OnClipTimer();
    EXPECT_FALSE(m_control->IsPlaying());

    // Thirty seconds of sound outlasts the rest of the test, so IsWavePlaying can only be true if
    // loading the photo left the alarm alone.
    std::ofstream(File("alarm.wav"), std::ios::binary) << WaveFile(8000 * 30);
    ASSERT_TRUE(qm::PlayWaveFile(File("alarm.wav")));
    ASSERT_TRUE(m_control->LoadFile(File("photo.jpg")));
    EXPECT_TRUE(qm::IsWavePlaying()) << "the alarm's sound goes on";
}

} // namespace
