#pragma once

#include "platform/capture/capture_device.h"

#include <array>
#include <chrono>
#include <cstdint>
#include <string>
#include <vector>

// The name the built-in device is listed under, first of every device list.
inline constexpr const char* kTestPatternDeviceName = "Test Pattern";

constexpr std::uint32_t kControlBrightness = 0x00980900;
constexpr std::uint32_t kControlContrast = 0x00980901;

// What the test pattern writes into the top left of every frame as black and white blocks,
// readable after any of its pixel formats: the input, the tuner frequency when the tuner is the
// input (else 0), and the frame counter (its low 16 bits).
struct CTestPatternStamp {
    int input = 0;
    std::uint32_t frequency = 0;
    std::uint32_t counter = 0;
};

// Reads the stamp of a 24-bit bottom-up DIB frame; false when the frame is too small to hold one.
bool ReadTestPatternStamp(const BITMAPINFOHEADER& header, const BYTE* bits,
                          CTestPatternStamp& stamp);

// A capture device that needs no hardware: a moving picture of colour bars with the frame
// counter, drawn on its streaming thread at the rate asked for, in YUYV, RGB24 or MJPEG, from
// 160×120 to 1280×720 and 1 to 30 frames per second, with a tuner, a composite and an S-Video
// input and brightness and contrast controls. There is one such device per process: its
// settings outlive the objects that open it, and a second open while one holds it is refused.
class CTestPatternDevice : public CCaptureDevice {
public:
    CTestPatternDevice() = default;
    ~CTestPatternDevice() override;

    bool Open() override;
    void Close() override;

    std::vector<CCaptureFormatInfo> EnumFormats() override;
    bool GetFormat(CCaptureFormat& format) override;
    bool SetFormat(CCaptureFormat& format) override;
    bool GetFrameInterval(std::uint32_t& numerator, std::uint32_t& denominator) override;
    bool SetFrameInterval(std::uint32_t& numerator, std::uint32_t& denominator) override;
    std::vector<CCaptureInput> EnumInputs() override;
    int GetInput() override;
    bool SetInput(int index) override;
    bool GetTuner(CCaptureTuner& tuner) override;
    bool GetFrequency(std::uint32_t& frequency) override;
    bool SetFrequency(std::uint32_t frequency) override;
    bool SetStandard(std::uint64_t standard) override;
    std::vector<CCaptureDeviceControl> EnumControls() override;
    bool GetControl(std::uint32_t id, int& value) override;
    bool SetControl(std::uint32_t id, int value) override;

    // Tests drive the device's clock: with a stepped clock no frame is drawn until StepClock,
    // which lets the streaming thread draw the given number of frames and returns once they have
    // been delivered (or the stream has stopped). Off restores real time.
    static void UseSteppedClock(bool stepped);
    static void StepClock(int frames = 1);
    // Puts every setting back to its start value (tests).
    static void ResetSettings();

protected:
    bool BeginStream() override;
    CaptureResult CaptureNext() override;
    void EndStream() override;
    void WakeStream() override;

private:
    bool m_claimed = false;
    std::chrono::steady_clock::time_point m_nextFrame;
    std::vector<BYTE> m_canvas;
    // Frames are drawn into a buffer the sink does not hold: one may wait for the GUI thread
    // while another is in its hands.
    std::array<std::vector<BYTE>, 2> m_raw;
    void* m_jpegHandle = nullptr;
};
