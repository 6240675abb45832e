#pragma once

// A capture device whose frames the benchmark hands over itself, on its own thread, as a
// device's streaming thread would (the device's check of the sink, its conversion or its loan
// of the buffer included); its streaming thread only waits. The benchmark's clock decides when
// a frame comes, so no time is spent waiting for one.

#include "platform/capture/capture_device.h"

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <vector>

namespace qm::bench {

class RecordedCamera : public CCaptureDevice {
public:
    explicit RecordedCamera(const CCaptureFormat& format) : m_format(format) {}
    ~RecordedCamera() override { Close(); }

    // buffer numbers the buffer that holds the frame, when the device may lend it to the sink.
    void Feed(const BYTE* raw, std::size_t length, int buffer = kNotLendable) {
        DeliverRaw(raw, length, buffer);
    }

    bool Open() override { return true; }
    void Close() override { StopStreaming(); }
    std::vector<CCaptureFormatInfo> EnumFormats() override {
        return {{m_format.pixelFormat, "recorded", {{m_format.width, m_format.height}}}};
    }
    bool GetFormat(CCaptureFormat& format) override {
        format = m_format;
        return true;
    }
    bool SetFormat(CCaptureFormat& format) override { return GetFormat(format); }
    bool GetFrameInterval(std::uint32_t&, std::uint32_t&) override { return false; }
    bool SetFrameInterval(std::uint32_t&, std::uint32_t&) override { return false; }
    std::vector<CCaptureInput> EnumInputs() override { return {}; }
    int GetInput() override { return 0; }
    bool SetInput(int) override { return false; }
    bool GetTuner(CCaptureTuner&) override { return false; }
    bool GetFrequency(std::uint32_t&) override { return false; }
    bool SetFrequency(std::uint32_t) override { return false; }
    bool SetStandard(std::uint64_t) override { return false; }
    std::vector<CCaptureDeviceControl> EnumControls() override { return {}; }
    bool GetControl(std::uint32_t, int&) override { return false; }
    bool SetControl(std::uint32_t, int) override { return false; }

protected:
    bool BeginStream() override { return true; }
    CaptureResult CaptureNext() override {
        std::unique_lock lock(m_mutex);
        m_wake.wait_for(lock, std::chrono::milliseconds(100), [this] { return IsStopRequested(); });
        return CaptureResult::NoFrame;
    }
    void EndStream() override {}
    void WakeStream() override { m_wake.notify_all(); }

private:
    CCaptureFormat m_format;
    std::mutex m_mutex;
    std::condition_variable m_wake;
};

} // namespace qm::bench
