#pragma once

#include "platform/capture/capture_format.h"
#include "platform/win_types.h"

#include <atomic>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

// Connector types of video inputs, numbered as capture cards' routing names them.
constexpr int kInputTypeTuner = 1;
constexpr int kInputTypeComposite = 2;
constexpr int kInputTypeSVideo = 3;

struct CCaptureFrameSize {
    int width = 0;
    int height = 0;
};

struct CCaptureFormatInfo {
    std::uint32_t pixelFormat = 0;
    std::string description;
    std::vector<CCaptureFrameSize> sizes; // empty: any size the device accepts
};

struct CCaptureInput {
    std::string name;
    int type = kInputTypeComposite;
};

// A picture control (brightness, contrast, ...) with its range.
struct CCaptureDeviceControl {
    std::uint32_t id = 0;
    std::string name;
    int minimum = 0;
    int maximum = 0;
    int step = 1;
    int defaultValue = 0;
};

// Frequencies are in units of 62.5 kHz, or of 62.5 Hz when lowUnits is set.
struct CCaptureTuner {
    bool lowUnits = false;
    std::uint32_t rangeLow = 0;
    std::uint32_t rangeHigh = 0;
};

// Frame times are counted in 100-ns units.
constexpr std::uint32_t kFrameTimeUnitsPerSecond = 10000000;

// A frame time in 100-ns units as the fraction of a second a device takes: false for less than
// one unit or for no number at all; a time longer than the fraction can hold becomes the longest
// it holds (about seven minutes), so no rate a camera file names can overflow it.
bool FrameIntervalFromUnits(double units, std::uint32_t& numerator, std::uint32_t& denominator);

class CCaptureDevice;

// A raw frame in one of a device's buffers, lent to its sink: the bytes stay as the device wrote
// them, and the device neither fills the buffer again nor gives it up, until the loan ends
// (Return or destruction, on any thread). A loan that is not lent (IsLent false) is only a view
// of bytes the device needs back when its call returns. A device's stop waits for its loans, so
// a thread must end its loans before it stops their device.
class CCaptureLoan {
public:
    CCaptureLoan() = default;
    // A view of bytes that cannot be lent: the sink copies what it keeps.
    CCaptureLoan(const BYTE* bytes, std::size_t length) : m_bytes(bytes), m_length(length) {}
    ~CCaptureLoan() { Return(); }
    CCaptureLoan(CCaptureLoan&& other) noexcept;
    CCaptureLoan& operator=(CCaptureLoan&& other) noexcept;

    const BYTE* GetBytes() const { return m_bytes; }
    std::size_t GetLength() const { return m_length; }
    bool IsLent() const { return m_device != nullptr; }
    // Hands the buffer back to its device; the bytes are no longer to be read.
    void Return();

private:
    friend class CCaptureDevice;
    CCaptureLoan(CCaptureDevice& device, int buffer, const BYTE* bytes, std::size_t length)
        : m_device(&device), m_buffer(buffer), m_bytes(bytes), m_length(length) {}

    CCaptureDevice* m_device = nullptr;
    int m_buffer = 0;
    const BYTE* m_bytes = nullptr;
    std::size_t m_length = 0;
};

// Where a streaming device hands its frames: 24-bit bottom-up DIB frames, on the device's
// streaming thread. A stream that ends on its own (device gone, broken answers) reports its
// error text once and delivers nothing more.
class CCaptureSink {
public:
    virtual void OnCaptureFrame(const BITMAPINFOHEADER& header, const BYTE* bits,
                                std::size_t length) = 0;
    virtual void OnCaptureError(const std::string& text) = 0;
    // A frame the device sent that could not be made into a picture.
    virtual void OnUnconvertibleFrame() {}
    // Offered, before it is converted, each frame of a format that converts by rows and is long
    // enough (CFrameConverter::ConvertsByRows, HoldsFrame): a sink that takes it converts it
    // itself, where the picture is needed, and returns true; false has it converted for
    // OnCaptureFrame. A sink may keep the device's buffer by moving a lent frame out of the loan,
    // instead of copying the bytes.
    virtual bool OnCaptureRawFrame(const CCaptureFormat&, CCaptureLoan&) { return false; }
    // The stream stops, its thread has left: loans the sink still holds for itself are given
    // back now (the stop waits for those handed on to be ended).
    virtual void RecallLoans() {}
    // Asked on the streaming thread before a frame is converted: false when the sink would drop
    // the frame anyway, which then costs no conversion.
    virtual bool WantsFrame() { return true; }

protected:
    ~CCaptureSink() = default;
};

// One capture device: its formats, sizes and rates, inputs, tuner and picture controls, and a
// streaming thread that converts every frame and gives it to a sink. Opening claims the device;
// a device that another stream holds refuses. All calls but the sink's come from one thread.
class CCaptureDevice {
public:
    CCaptureDevice() = default;
    virtual ~CCaptureDevice();
    CCaptureDevice(const CCaptureDevice&) = delete;
    CCaptureDevice& operator=(const CCaptureDevice&) = delete;

    // False with the error text set; IsBusy tells a device held by another stream.
    virtual bool Open() = 0;
    // Stops the stream and releases the device.
    virtual void Close() = 0;
    bool IsBusy() const { return m_busy; }
    const std::string& GetErrorText() const { return m_errorText; }

    virtual std::vector<CCaptureFormatInfo> EnumFormats() = 0;
    virtual bool GetFormat(CCaptureFormat& format) = 0;
    // The device adjusts the request to what it can do and answers with that.
    virtual bool SetFormat(CCaptureFormat& format) = 0;
    // Seconds per frame as a fraction; false when the device has no rate to tell or to set.
    virtual bool GetFrameInterval(std::uint32_t& numerator, std::uint32_t& denominator) = 0;
    virtual bool SetFrameInterval(std::uint32_t& numerator, std::uint32_t& denominator) = 0;

    virtual std::vector<CCaptureInput> EnumInputs() = 0;
    virtual int GetInput() = 0;
    virtual bool SetInput(int index) = 0;

    // False without tuner.
    virtual bool GetTuner(CCaptureTuner& tuner) = 0;
    virtual bool GetFrequency(std::uint32_t& frequency) = 0;
    virtual bool SetFrequency(std::uint32_t frequency) = 0;
    // Analogue video standard bits as V4L2 numbers them (PAL, NTSC, SECAM...).
    virtual bool SetStandard(std::uint64_t standard) = 0;

    virtual std::vector<CCaptureDeviceControl> EnumControls() = 0;
    virtual bool GetControl(std::uint32_t id, int& value) = 0;
    virtual bool SetControl(std::uint32_t id, int value) = 0;

    // The formats the device offers that can be shown, cheapest to convert first.
    std::vector<std::uint32_t> OfferedFormats();
    // Asks for the size in the offered format numbered choice (counting round), the first by
    // default; the device's answer comes back. False with the error text set when the device
    // offers nothing that can be shown or refuses.
    bool ChooseFormat(int width, int height, CCaptureFormat& chosen, int choice = 0);

    // Starts the streaming thread; false with the error text set.
    bool StartStreaming(CCaptureSink* sink);
    // Returns once the streaming thread has left the sink for good and every buffer lent to it
    // has been given back.
    void StopStreaming();
    bool IsStreaming() const { return m_thread.joinable(); }
    // The stream ended by itself (the device went away or failed), until the next start.
    bool HasStreamEnded() const { return m_ended; }

protected:
    enum class CaptureResult { Frame, NoFrame, End };
    static constexpr int kNotLendable = -1;
    static constexpr int kMaxLentBuffer = 63;

    // Prepares the device for streaming in its current format; false with the error text set.
    virtual bool BeginStream() = 0;
    // On the streaming thread: waits a short while for a frame and gives its raw bytes to
    // DeliverRaw. End means the stream cannot go on; SetStreamError says why.
    virtual CaptureResult CaptureNext() = 0;
    // After the thread has been joined: releases what BeginStream took.
    virtual void EndStream() = 0;
    // Wakes a CaptureNext that waits, so a stop is seen at once.
    virtual void WakeStream() {}

    // For CaptureNext: converts and delivers one raw frame; false when it could not be converted.
    // A frame the sink does not want is passed over unconverted. buffer (0 to kMaxLentBuffer)
    // numbers the device's buffer that holds the frame, which the sink may then keep lent
    // (IsLent); kNotLendable when the device cannot spare it.
    bool DeliverRaw(const BYTE* raw, std::size_t length, int buffer = kNotLendable);
    // Whether the buffer is lent: it must not be filled again nor released until it is back.
    bool IsLent(int buffer) const;
    // For CaptureNext of a device that makes its pictures itself: whether the next one is wanted.
    bool SinkWantsFrame() const { return m_sink->WantsFrame(); }
    bool IsStopRequested() const { return m_stop; }
    void SetStreamError(std::string text) { m_streamError = std::move(text); }
    void SetErrorText(std::string text) { m_errorText = std::move(text); }

    bool m_busy = false;

private:
    friend class CCaptureLoan;

    void StreamLoop();
    // Any thread, as a loan ends.
    void ReturnBuffer(int buffer);

    std::string m_errorText;
    std::string m_streamError;
    CCaptureSink* m_sink = nullptr;
    CFrameConverter m_converter;
    std::vector<BYTE> m_dib;
    std::atomic<bool> m_stop{false};
    std::atomic<bool> m_ended{false};
    std::thread m_thread;
    mutable std::mutex m_loanMutex;
    std::condition_variable m_loanReturned;
    std::uint64_t m_lentBuffers = 0; // one bit per buffer number
};
