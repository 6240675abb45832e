#pragma once

#include "platform/kestra/kestra.h"

#include <alsa/asoundlib.h>
#include <atomic>
#include <mutex>
#include <string>
#include <thread>

namespace kestra {

// One sound object: an ALSA capture device read on a thread of its own, each filled buffer
// handed to the notify window.
class CCapture {
public:
    CCapture() = default;
    ~CCapture();
    CCapture(const CCapture&) = delete;
    CCapture& operator=(const CCapture&) = delete;

    bool Start(const std::string& device, const std::string& formatText);
    void Stop();
    bool IsCapturing() const { return m_thread.joinable(); }
    bool GetFormat(WAVEFORMATEX& format) const;
    void SetNotifyWindow(const KestraNotifyWnd* window);

private:
    bool Configure(const WAVEFORMATEX& format);
    void Run();
    void Deliver(const BYTE* data, snd_pcm_uframes_t frames);

    snd_pcm_t* m_pcm = nullptr;
    WAVEFORMATEX m_format{};
    snd_pcm_uframes_t m_periodFrames = 0;
    std::thread m_thread;
    std::atomic<bool> m_stop{false};
    std::mutex m_notifyMutex;
    KestraNotifyWnd m_notify{};
};

} // namespace kestra
