/*
 * Captures sound from an ALSA device on its own thread and hands each filled period to the notify
 * callback. Start parses the format text, opens the device without blocking, sets the hardware
 * parameters through Configure and only then starts the thread running Run. Stop stops and joins
 * that thread before closing the device. Deliver and SetNotifyWindow share m_notifyMutex, so once
 * SetNotifyWindow returns, no call reaches the receiver it replaced.
 */
#include "platform/kestra/kestra_capture.h"

#include "platform/kestra/kestra_formats.h"

#include <chrono>
#include <vector>

namespace kestra {

namespace {

// Buffers of a tenth of a second keep the level display lively and the recording's sound close
// to its pictures.
constexpr unsigned kPeriodsPerSecond = 10;
// The device's ring buffer holds four periods, about 0.4 s, which is how far reading may fall
// behind before an overrun.
constexpr unsigned kPeriodsPerBuffer = 4;
// snd_pcm_wait returns after this long at the latest, so Run checks m_stop about every tenth of a
// second while the device is silent.
constexpr int kWaitMs = 100;

} // namespace

CCapture::~CCapture() {
    Stop();
}

bool CCapture::Start(const std::string& device, const std::string& formatText) {
    WAVEFORMATEX format{};
    if (IsCapturing() || !ParseFormatText(formatText, format)) {
        return false;
    }
    // On failure m_pcm is reset to null, so Stop does not close a device that was never opened.
    if (snd_pcm_open(&m_pcm, device.c_str(), SND_PCM_STREAM_CAPTURE, SND_PCM_NONBLOCK) < 0) {
        m_pcm = nullptr;
        return false;
    }
    if (!Configure(format) || snd_pcm_prepare(m_pcm) < 0 || snd_pcm_start(m_pcm) < 0) {
        snd_pcm_close(m_pcm);
        m_pcm = nullptr;
        return false;
    }
    m_format = format;
    m_stop = false;
    // The thread starts last, after m_format and m_stop are set, so Run sees their final values.
    m_thread = std::thread([this] { Run(); });
    return true;
}

bool CCapture::Configure(const WAVEFORMATEX& format) {
    snd_pcm_hw_params_t* params = nullptr;
    if (snd_pcm_hw_params_malloc(&params) < 0) {
        return false;
    }
    // For example, 44100 Hz gives a period of 4410 frames and a buffer of 17640 frames. The _near
    // calls may change both, and m_periodFrames then holds the device's period. Below 10 Hz the
    // period is 0 and Configure fails.
    m_periodFrames = format.nSamplesPerSec / kPeriodsPerSecond;
    snd_pcm_uframes_t bufferFrames = m_periodFrames * kPeriodsPerBuffer;
    int dir = 0;
    bool ok =
        snd_pcm_hw_params_any(m_pcm, params) >= 0 &&
        snd_pcm_hw_params_set_access(m_pcm, params, SND_PCM_ACCESS_RW_INTERLEAVED) == 0 &&
        snd_pcm_hw_params_set_format(m_pcm, params, SampleFormat(format.wBitsPerSample)) == 0 &&
        snd_pcm_hw_params_set_channels(m_pcm, params, format.nChannels) == 0 &&
        snd_pcm_hw_params_set_rate(m_pcm, params, format.nSamplesPerSec, 0) == 0 &&
        snd_pcm_hw_params_set_period_size_near(m_pcm, params, &m_periodFrames, &dir) == 0 &&
        snd_pcm_hw_params_set_buffer_size_near(m_pcm, params, &bufferFrames) == 0 &&
        snd_pcm_hw_params(m_pcm, params) == 0;
    snd_pcm_hw_params_free(params);
    return ok && m_periodFrames > 0;
}

void CCapture::Run() {
    // The buffer holds one period per read; for example, 4410 frames of 16-bit stereo at 4 bytes
    // each make 17640 bytes.
    std::vector<BYTE> buffer(m_periodFrames * m_format.nBlockAlign);
    auto start = std::chrono::steady_clock::now();
    unsigned long long framesRead = 0;
    while (!m_stop) {
        if (snd_pcm_wait(m_pcm, kWaitMs) < 0) {
            // A failed wait is handled as an overrun. Recovery prepares the stream again, and a
            // capture stream must then be started anew.
            if (snd_pcm_recover(m_pcm, -EPIPE, 1) < 0) {
                break;
            }
            snd_pcm_start(m_pcm);
            continue;
        }
        snd_pcm_sframes_t frames = snd_pcm_readi(m_pcm, buffer.data(), m_periodFrames);
        // The wait can end before any frames are ready; the loop simply waits again.
        if (frames == -EAGAIN) {
            continue;
        }
        if (frames < 0) {
            if (snd_pcm_recover(m_pcm, static_cast<int>(frames), 1) < 0) {
                break;
            }
            snd_pcm_start(m_pcm);
            continue;
        }
        Deliver(buffer.data(), static_cast<snd_pcm_uframes_t>(frames));
        // Devices without a clock of their own (ALSA's "null", file-fed test devices) answer at
        // once; holding them to real time keeps them from flooding the receiving window.
        framesRead += static_cast<unsigned long long>(frames);
        // For example, after 44100 frames at 44100 Hz the next read is due one second after start.
        auto due =
            start + std::chrono::microseconds(framesRead * 1000000 / m_format.nSamplesPerSec);
        if (due > std::chrono::steady_clock::now()) {
            std::this_thread::sleep_until(due);
        }
    }
}

void CCapture::Deliver(const BYTE* data, snd_pcm_uframes_t frames) {
    if (frames == 0) {
        return;
    }
    // Holding the lock through the call keeps SetNotifyWindow from changing the receiver while the
    // call runs. The data pointer is valid only during the call.
    std::lock_guard lock(m_notifyMutex);
    if (m_notify.sendMessage != nullptr) {
        m_notify.sendMessage(m_notify.context, UM_AUDIODATA, reinterpret_cast<WPARAM>(data),
                             static_cast<LPARAM>(frames * m_format.nBlockAlign));
    }
}

void CCapture::Stop() {
    if (m_thread.joinable()) {
        // The thread is joined before the device is closed, so Run never uses a closed handle. A
        // second Stop finds nothing left to do.
        m_stop = true;
        m_thread.join();
    }
    if (m_pcm != nullptr) {
        snd_pcm_close(m_pcm);
        m_pcm = nullptr;
    }
}

bool CCapture::GetFormat(WAVEFORMATEX& format) const {
    if (!IsCapturing()) {
        return false;
    }
    format = m_format;
    return true;
}

void CCapture::SetNotifyWindow(const KestraNotifyWnd* window) {
    std::lock_guard lock(m_notifyMutex);
    // The callback pair is copied. A null window leaves sendMessage null, so Deliver skips every
    // buffer.
    m_notify = window != nullptr ? *window : KestraNotifyWnd{};
}

} // namespace kestra
