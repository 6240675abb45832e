#include "platform/wave_player.h"

#include "platform/string_ids.h"
#include "platform/string_table.h"
#include "platform/user_services.h"

#include <algorithm>
#include <alsa/asoundlib.h>
#include <atomic>
#include <cstdarg>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <mutex>
#include <set>
#include <thread>
#include <vector>

namespace qm {
namespace {

constexpr unsigned kLatencyMicroseconds = 500000;
// Written in slices of a tenth of a second, so a stop is heard within one.
constexpr unsigned kSlicesPerSecond = 10;
constexpr std::uint16_t kPcmFormatTag = 1;

struct WaveSound {
    // The file it came from; empty for samples.
    std::string m_file;
    snd_pcm_format_t m_format = SND_PCM_FORMAT_UNKNOWN;
    unsigned m_channels = 0;
    unsigned m_rate = 0;
    unsigned m_frameBytes = 0;
    std::vector<char> m_samples;
};

std::uint32_t ReadLe(const char* bytes, int count) {
    std::uint32_t value = 0;
    for (int i = count - 1; i >= 0; --i) {
        value = value << 8 | static_cast<unsigned char>(bytes[i]);
    }
    return value;
}

snd_pcm_format_t FormatOfBits(unsigned bits) {
    switch (bits) {
    case 8:
        return SND_PCM_FORMAT_U8;
    case 16:
        return SND_PCM_FORMAT_S16_LE;
    case 24:
        return SND_PCM_FORMAT_S24_3LE;
    case 32:
        return SND_PCM_FORMAT_S32_LE;
    default:
        return SND_PCM_FORMAT_UNKNOWN;
    }
}

bool SetFormat(WaveSound& sound, std::uint16_t formatTag, unsigned channels, unsigned rate,
               unsigned bits) {
    sound.m_channels = channels;
    sound.m_rate = rate;
    sound.m_format = FormatOfBits(bits);
    sound.m_frameBytes = channels * bits / 8;
    return formatTag == kPcmFormatTag && sound.m_format != SND_PCM_FORMAT_UNKNOWN && channels > 0 &&
           rate > 0;
}

// The RIFF chunks "fmt " and "data"; false for anything but uncompressed PCM.
bool ReadWave(const std::string& path, WaveSound& sound) {
    std::ifstream file(path, std::ios::binary);
    std::vector<char> bytes((std::istreambuf_iterator<char>(file)), {});
    if (bytes.size() < 12 || std::memcmp(bytes.data(), "RIFF", 4) != 0 ||
        std::memcmp(bytes.data() + 8, "WAVE", 4) != 0) {
        return false;
    }
    bool haveFormat = false;
    for (size_t at = 12; at + 8 <= bytes.size();) {
        const char* chunk = bytes.data() + at;
        const size_t size = ReadLe(chunk + 4, 4);
        const size_t available = std::min(size, bytes.size() - at - 8);
        if (std::memcmp(chunk, "fmt ", 4) == 0 && available >= 16) {
            haveFormat =
                SetFormat(sound, static_cast<std::uint16_t>(ReadLe(chunk + 8, 2)),
                          ReadLe(chunk + 10, 2), ReadLe(chunk + 12, 4), ReadLe(chunk + 22, 2));
        } else if (std::memcmp(chunk, "data", 4) == 0 && haveFormat) {
            sound.m_samples.assign(chunk + 8, chunk + 8 + available);
            return true;
        }
        at += 8 + size + (size & 1);
    }
    return false;
}

constexpr char kOutputName[] = "default";

// The library's first complaint on this thread since ClearLibraryMessage: what it found wrong
// ("cannot find card '0'"), where its error code alone would read as if the sound file were
// missing.
thread_local std::string t_libraryMessage;

void ClearLibraryMessage() {
    t_libraryMessage.clear();
}

// The library's own complaints would go to standard error at every try, several lines each;
// a failure is told by the program, once, with the first of them.
void KeepAlsaError(const char*, int, const char*, int, const char* format, ...) {
    if (!t_libraryMessage.empty()) {
        return;
    }
    char message[256];
    va_list arguments;
    va_start(arguments, format);
    std::vsnprintf(message, sizeof message, format, arguments);
    va_end(arguments);
    t_libraryMessage = message;
}

// What tells whether the sound output may have changed since it failed: the sound devices and
// the sound configuration files, with their times.
std::string SoundOutputState() {
    std::string state;
    std::error_code error;
    for (const auto& entry : std::filesystem::directory_iterator("/dev/snd", error)) {
        state += entry.path().filename().string() + ";";
    }
    std::vector<std::filesystem::path> files = {"/etc/asound.conf"};
    if (const char* home = std::getenv("HOME")) {
        files.push_back(std::filesystem::path(home) / ".asoundrc");
    }
    for (const std::filesystem::path& file : files) {
        const auto time = std::filesystem::last_write_time(file, error);
        state += file.string() + "=" +
                 (error ? std::string("-") : std::to_string(time.time_since_epoch().count())) + ";";
    }
    return state;
}

// Opens the output; 0, or the library's error code.
int Play(const WaveSound& sound, const std::atomic<bool>& stop) {
    snd_pcm_t* pcm = nullptr;
    ClearLibraryMessage();
    if (const int error = snd_pcm_open(&pcm, kOutputName, SND_PCM_STREAM_PLAYBACK, 0); error < 0) {
        return error;
    }
    if (snd_pcm_set_params(pcm, sound.m_format, SND_PCM_ACCESS_RW_INTERLEAVED, sound.m_channels,
                           sound.m_rate, 1, kLatencyMicroseconds) == 0) {
        const snd_pcm_uframes_t frames = sound.m_samples.size() / sound.m_frameBytes;
        const snd_pcm_uframes_t slice = std::max(1u, sound.m_rate / kSlicesPerSecond);
        snd_pcm_uframes_t written = 0;
        while (written < frames && !stop.load()) {
            snd_pcm_sframes_t result =
                snd_pcm_writei(pcm, sound.m_samples.data() + written * sound.m_frameBytes,
                               std::min(slice, frames - written));
            if (result < 0) {
                result = snd_pcm_recover(pcm, static_cast<int>(result), 1);
                if (result < 0) {
                    break;
                }
                continue;
            }
            written += static_cast<snd_pcm_uframes_t>(result);
        }
        if (stop.load()) {
            snd_pcm_drop(pcm);
        } else {
            snd_pcm_drain(pcm);
        }
    }
    snd_pcm_close(pcm);
    return 0;
}

// One sound at a time; its thread is joined before the next starts and when the program ends.
// An output that cannot be opened is told of once and not tried again, for any sound, until the
// sound devices or their configuration change; a sound file not tried since is tried once.
class Player {
public:
    Player() { snd_lib_error_set_handler(KeepAlsaError); }
    ~Player() {
        if (m_thread.joinable()) {
            m_thread.join();
        }
    }

    bool Start(WaveSound sound) {
        std::lock_guard lock(m_mutex);
        if (m_playing.load() || OutputStillFailing(sound.m_file)) {
            return false;
        }
        if (m_thread.joinable()) {
            m_thread.join();
        }
        m_stop.store(false);
        m_playing.store(true);
        m_thread = std::thread([this, sound = std::move(sound)] {
            if (const int error = Play(sound, m_stop); error < 0) {
                OutputFailed(sound.m_file, error);
            }
            m_playing.store(false);
        });
        return true;
    }

    void Stop() {
        std::lock_guard lock(m_mutex);
        m_stop.store(true);
        if (m_thread.joinable()) {
            m_thread.join();
        }
    }

    bool IsPlaying() const { return m_playing.load(); }

private:
    bool OutputStillFailing(const std::string& file) {
        std::lock_guard lock(m_failMutex);
        if (m_failedState.empty()) {
            return false;
        }
        if (SoundOutputState() != m_failedState) {
            m_failedState.clear();
            m_failedFiles.clear();
            // The library keeps the configuration it read first; a changed one is read anew.
            // No sound plays now, so nothing of ours uses the configuration meanwhile.
            snd_config_update_free_global();
            return false;
        }
        return m_failedFiles.contains(file);
    }

    // On the sound's own thread. A clip's sound has no file to name; the next alarm's tells.
    void OutputFailed(const std::string& file, int error) {
        bool tell = false;
        {
            std::lock_guard lock(m_failMutex);
            if (m_failedState.empty()) {
                m_told = false;
            }
            m_failedState = SoundOutputState();
            m_failedFiles.insert(file);
            tell = !m_told && !file.empty();
            m_told = m_told || tell;
        }
        if (tell) {
            std::string reason = snd_strerror(error);
            if (!t_libraryMessage.empty()) {
                reason = t_libraryMessage + ": " + reason;
            }
            ShowNotice(
                "sound output", {},
                FormatString(IDS_SOUND_OUTPUT_FAILED, file.c_str(), kOutputName, reason.c_str()));
        }
    }

    std::mutex m_mutex;
    std::atomic<bool> m_playing{false};
    std::atomic<bool> m_stop{false};
    std::thread m_thread;
    // Apart from m_mutex, which Stop holds while it joins the sound's thread.
    std::mutex m_failMutex;
    std::string m_failedState;
    std::set<std::string> m_failedFiles;
    // The failure since m_failedState has been told.
    bool m_told = false;
};

Player& ThePlayer() {
    static Player player;
    return player;
}

} // namespace

bool PlayWaveFile(const std::string& path) {
    if (ThePlayer().IsPlaying()) {
        return false;
    }
    WaveSound sound;
    sound.m_file = path;
    return ReadWave(path, sound) && ThePlayer().Start(std::move(sound));
}

bool PlayWaveSamples(const WAVEFORMATEX& format, std::vector<char> samples) {
    WaveSound sound;
    if (!SetFormat(sound, format.wFormatTag, format.nChannels, format.nSamplesPerSec,
                   format.wBitsPerSample)) {
        return false;
    }
    samples.resize(samples.size() - samples.size() % sound.m_frameBytes);
    sound.m_samples = std::move(samples);
    return ThePlayer().Start(std::move(sound));
}

void StopWave() {
    ThePlayer().Stop();
}

bool IsWavePlaying() {
    return ThePlayer().IsPlaying();
}

} // namespace qm
