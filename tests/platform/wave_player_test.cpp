#include "platform/user_services.h"
#include "platform/wave_player.h"
#include "support/captured_standard_error.h"
#include "support/program_process.h"
#include "support/temp_dir.h"

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <iterator>

namespace {

namespace fs = std::filesystem;

void PutLe(std::string& out, std::uint32_t value, int bytes) {
    for (int i = 0; i < bytes; ++i) {
        out += static_cast<char>(value >> (8 * i) & 0xFF);
    }
}

std::string Wave(std::uint16_t formatTag, const std::string& samples) {
    std::string fmt;
    PutLe(fmt, formatTag, 2);
    PutLe(fmt, 1, 2);     // mono
    PutLe(fmt, 8000, 4);  // samples per second
    PutLe(fmt, 16000, 4); // bytes per second
    PutLe(fmt, 2, 2);     // block
    PutLe(fmt, 16, 2);    // bits
    std::string body = "WAVE";
    body += "fmt ";
    PutLe(body, static_cast<std::uint32_t>(fmt.size()), 4);
    body += fmt;
    body += "LIST"; // a chunk the player must step over
    PutLe(body, 3, 4);
    body += std::string("abc") + '\0';
    body += "data";
    PutLe(body, static_cast<std::uint32_t>(samples.size()), 4);
    body += samples;
    std::string file = "RIFF";
    PutLe(file, static_cast<std::uint32_t>(body.size()), 4);
    return file + body;
}

// The default output writes what it plays to a file in the test's private HOME.
fs::path DeclareRecordingOutput() {
    const fs::path home = std::getenv("HOME");
    const fs::path played = home / "played.raw";
    std::ofstream(home / ".asoundrc") << "pcm.!default {\n  type file\n  slave.pcm \"null\"\n"
                                      << "  file \"" << played.string() << "\"\n"
                                      << "  format \"raw\"\n}\n";
    return played;
}

TEST(WavePlayer, PlaysThePcmSamplesOfAWaveFile) {
    const fs::path played = DeclareRecordingOutput();
    qm::test::TempDir dir;
    std::string samples;
    for (int i = 0; i < 1600; ++i) {
        samples += static_cast<char>(i * 7 + i / 256);
    }
    std::ofstream(dir / "alarm.wav", std::ios::binary) << Wave(1, samples);

    ASSERT_TRUE(qm::PlayWaveFile((dir / "alarm.wav").string()));
    EXPECT_TRUE(qm::test::WaitFor([] { return !qm::IsWavePlaying(); }, std::chrono::seconds(60)));
    std::ifstream in(played, std::ios::binary);
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), samples);
}

TEST(WavePlayer, RefusesWhatIsNotAPcmWaveFile) {
    DeclareRecordingOutput();
    qm::test::TempDir dir;
    std::ofstream(dir / "compressed.wav", std::ios::binary) << Wave(2, std::string(64, 'x'));
    std::ofstream(dir / "text.wav") << "not a sound";
    std::ofstream(dir / "cut.wav", std::ios::binary) << Wave(1, "xx").substr(0, 30);
    for (const char* name : {"compressed.wav", "text.wav", "cut.wav", "missing.wav"}) {
        EXPECT_FALSE(qm::PlayWaveFile((dir / name).string())) << name;
    }
}

TEST(WavePlayer, PlaysTheSamplesOfAStream) {
    const fs::path played = DeclareRecordingOutput();
    std::vector<char> samples;
    for (int i = 0; i < 3200; ++i) {
        samples.push_back(static_cast<char>(i * 5));
    }
    const WAVEFORMATEX stereo{WAVE_FORMAT_PCM, 2, 8000, 32000, 4, 16, 0};
    ASSERT_TRUE(qm::PlayWaveSamples(stereo, samples));
    EXPECT_TRUE(qm::test::WaitFor([] { return !qm::IsWavePlaying(); }, std::chrono::seconds(60)));
    std::ifstream in(played, std::ios::binary);
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}),
              std::string(samples.begin(), samples.end()));

    const WAVEFORMATEX compressed{2, 1, 8000, 16000, 2, 16, 0};
    const WAVEFORMATEX oddBits{WAVE_FORMAT_PCM, 1, 8000, 16000, 2, 12, 0};
    EXPECT_FALSE(qm::PlayWaveSamples(compressed, samples));
    EXPECT_FALSE(qm::PlayWaveSamples(oddBits, samples));
}

// A clip closed before its end takes its sound with it.
TEST(WavePlayer, StopCutsALongSoundShort) {
    const fs::path played = DeclareRecordingOutput();
    const WAVEFORMATEX mono{WAVE_FORMAT_PCM, 1, 8000, 16000, 2, 16, 0};
    ASSERT_TRUE(qm::PlayWaveSamples(mono, std::vector<char>(16000 * 60, 1)));
    EXPECT_TRUE(qm::IsWavePlaying());
    qm::StopWave();
    EXPECT_FALSE(qm::IsWavePlaying());
    EXPECT_LT(fs::file_size(played), 16000u * 60);
    EXPECT_TRUE(qm::PlayWaveSamples(mono, std::vector<char>(160, 1)));
    qm::StopWave();
}

// An alarm sound on a machine without the sound device: the user hears of it once, by a notice
// that names the file, the output and its fault, nothing reaches the terminal, and no later alarm
// tries it again until the sound configuration changes.
TEST(WavePlayer, AnOutputThatCannotOpenIsToldOnceQuietlyAndNotTriedAgainUntilItChanges) {
    const fs::path home = std::getenv("HOME");
    std::ofstream(home / ".asoundrc") << "pcm.!default {\n  type hw\n  card 97\n}\n";
    std::vector<std::string> notices;
    qm::InstallUserServices(
        {.notice = [&](const qm::Notice& notice) { notices.push_back(notice.text); }});
    qm::test::TempDir dir;
    const std::string alarm = (dir / "Camera.wav").string();
    std::ofstream(alarm, std::ios::binary) << Wave(1, std::string(1600, 'x'));

    {
        qm::test::CapturedStandardError captured(dir / "stderr.txt");
        EXPECT_TRUE(qm::PlayWaveFile(alarm)) << "the first alarm tries";
        EXPECT_TRUE(
            qm::test::WaitFor([] { return !qm::IsWavePlaying(); }, std::chrono::seconds(60)));
        for (int alarmAgain = 0; alarmAgain < 5; ++alarmAgain) {
            EXPECT_FALSE(qm::PlayWaveFile(alarm)) << "not tried again";
        }
    }
    std::ifstream captured(dir / "stderr.txt");
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(captured), {}), "");
    ASSERT_EQ(notices.size(), 1u);
    EXPECT_NE(notices[0].find(alarm), std::string::npos) << notices[0];
    // The output and what the library found wrong with it, not an error code that reads as if
    // the sound file were missing.
    EXPECT_NE(notices[0].find("sound output \"default\" cannot be opened"), std::string::npos)
        << notices[0];
    EXPECT_NE(notices[0].find("card index 97"), std::string::npos) << notices[0];

    // A new file, as an editor saves one: the sound library sees that its configuration changed.
    fs::rename(home / ".asoundrc", home / "failing.asoundrc");
    const fs::path played = DeclareRecordingOutput();
    EXPECT_TRUE(qm::PlayWaveFile(alarm)) << "a new configuration is tried";
    EXPECT_TRUE(qm::test::WaitFor([] { return !qm::IsWavePlaying(); }, std::chrono::seconds(60)));
    EXPECT_EQ(notices.size(), 1u);
    EXPECT_EQ(fs::file_size(played), 1600u);
    qm::InstallUserServices({});
}

} // namespace
