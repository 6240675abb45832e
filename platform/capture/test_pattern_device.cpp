/*
 * Simulates a capture device in software. One process-wide Hardware record holds the settings, the
 * claim, the streaming flag and the test clock, so every CTestPatternDevice object reads and
 * changes the same state. Open claims the record and BeginStream starts the stream. CaptureNext,
 * called again and again on the streaming thread, waits for the next frame time or a test step,
 * copies the settings, then draws and encodes a frame into a buffer the sink does not hold and
 * delivers it. The input, frequency and control setters take frameMutex first so that they wait
 * out the frame in flight. The condition variable wakes waiters for stops, steps and clock
 * changes.
 */
#include "platform/capture/test_pattern_device.h"

#include "platform/capture/test_pattern_drawing.h"
#include "platform/string_ids.h"
#include "platform/string_table.h"

#include <algorithm>
#include <array>
#include <condition_variable>
#include <cstdlib>
#include <mutex>
#include <turbojpeg.h>

namespace {

using namespace std::chrono_literals;

// The frame sizes offered for every pixel format; SetFormat snaps any request to the nearest of
// them.
constexpr std::array<CCaptureFrameSize, 6> kSizes = {
    {{160, 120}, {320, 240}, {352, 288}, {640, 480}, {800, 600}, {1280, 720}}};
constexpr std::uint32_t kMinFramesPerSecond = 1;
constexpr std::uint32_t kMaxFramesPerSecond = 30;
constexpr std::uint32_t kDefaultFramesPerSecond = 15;
// 44 MHz to 958 MHz in 62.5 kHz units: the span of the analogue broadcast and cable bands.
constexpr std::uint32_t kTunerLow = 704;
constexpr std::uint32_t kTunerHigh = 15328;
constexpr int kInputTuner = 0;
constexpr int kInputComposite = 1;
constexpr int kControlMinimum = 0;
constexpr int kControlMaximum = 255;
constexpr int kControlDefault = 128;
// A stopped stream is seen within this time even when no frame is due.
constexpr auto kWaitSlice = 100ms;

struct Settings {
    // The start format is YUYV at 320×240: 640 bytes a line (two bytes a pixel) and 153600 bytes
    // an image.
    CCaptureFormat format{kPixelFormatYuyv, 320, 240, 640, 320 * 240 * 2};
    // The frame interval is numerator/denominator seconds, so 1/15 means 15 frames per second.
    std::uint32_t numerator = 1;
    std::uint32_t denominator = kDefaultFramesPerSecond;
    int input = kInputComposite;
    std::uint32_t frequency = kTunerLow;
    std::uint64_t standard = 0;
    int brightness = kControlDefault;
    int contrast = kControlDefault;
};

// The one device of the process: what it is set to, who holds it, and its clock.
struct Hardware {
    // Held from the moment a frame takes its settings until it has been delivered, so that a
    // switch of input, channel or control waits for the frame in flight: every frame delivered
    // after the switch shows the new settings. Taken before mutex.
    std::mutex frameMutex;
    std::mutex mutex;
    std::condition_variable changed;
    Settings settings;
    // Frames numbered so far. CaptureNext takes the next number even when it draws nothing.
    std::uint32_t counter = 0;
    // Set while one device object holds the hardware; Open on any other object is refused while it
    // is set.
    bool claimed = false;
    bool streaming = false;
    // With stepped set, CaptureNext waits for stepsLeft instead of the clock. delivered counts the
    // frames finished in that mode, and StepClock waits on that count.
    bool stepped = false;
    int stepsLeft = 0;
    std::uint64_t delivered = 0;
};

// A function-local static is built on first use and shared by all objects, so the settings outlive
// any one device object.
Hardware& TheHardware() {
    static Hardware hardware;
    return hardware;
}

// YUYV packs two pixels into four bytes and rounds odd widths up: width 161 gives 81 pairs, 324
// bytes. RGB24 takes three bytes a pixel. Any other format, MJPEG included, has no fixed line
// length and gets 0.
std::uint32_t PackedBytesPerLine(std::uint32_t pixelFormat, int width) {
    if (pixelFormat == kPixelFormatYuyv) {
        return static_cast<std::uint32_t>((width + 1) / 2 * 4);
    }
    if (pixelFormat == kPixelFormatRgb24) {
        return static_cast<std::uint32_t>(width * 3);
    }
    return 0;
}

void CompleteFormat(CCaptureFormat& format) {
    format.bytesPerLine = PackedBytesPerLine(format.pixelFormat, format.width);
    // MJPEG frames vary in size, so imageSize is turbojpeg's worst-case buffer for 4:2:2 sampling.
    // The packed formats take bytesPerLine × height.
    format.imageSize =
        format.pixelFormat == kPixelFormatMjpeg
            ? static_cast<std::uint32_t>(tjBufSize(format.width, format.height, TJSAMP_422))
            : format.bytesPerLine * static_cast<std::uint32_t>(format.height);
}

std::chrono::steady_clock::duration FrameDuration(const Settings& settings) {
    // Turns numerator/denominator seconds into a steady_clock duration: 1/15 gives about 66.7 ms.
    // SetFrameInterval replaces a zero denominator before it is stored.
    return std::chrono::duration_cast<std::chrono::steady_clock::duration>(
        std::chrono::duration<double>(static_cast<double>(settings.numerator) /
                                      settings.denominator));
}

} // namespace

// Close stops streaming and gives up the claim first; only then is the encoder handle destroyed.
CTestPatternDevice::~CTestPatternDevice() {
    Close();
    if (m_jpegHandle) {
        tjDestroy(m_jpegHandle);
    }
}

bool CTestPatternDevice::Open() {
    // A second Open on the object that already holds the hardware succeeds and changes nothing.
    if (m_claimed) {
        return true;
    }
    Hardware& hardware = TheHardware();
    std::lock_guard lock(hardware.mutex);
    // Another object holds the hardware: this one is marked busy and given the error text, and the
    // claim stays with the holder.
    if (hardware.claimed) {
        m_busy = true;
        SetErrorText(qm::LoadString(IDS_CAPTURE_DEVICE_BUSY));
        return false;
    }
    hardware.claimed = m_claimed = true;
    m_busy = false;
    return true;
}

void CTestPatternDevice::Close() {
    // Streaming is stopped even without a claim. An object that never claimed the hardware returns
    // here and leaves another holder's claim untouched.
    StopStreaming();
    if (!m_claimed) {
        return;
    }
    Hardware& hardware = TheHardware();
    std::lock_guard lock(hardware.mutex);
    hardware.claimed = m_claimed = false;
}

std::vector<CCaptureFormatInfo> CTestPatternDevice::EnumFormats() {
    std::vector<CCaptureFrameSize> sizes(kSizes.begin(), kSizes.end());
    // All three formats offer the same six sizes.
    return {{kPixelFormatYuyv, "YUYV 4:2:2", sizes},
            {kPixelFormatRgb24, "RGB 24", sizes},
            {kPixelFormatMjpeg, "Motion-JPEG", sizes}};
}

bool CTestPatternDevice::GetFormat(CCaptureFormat& format) {
    Hardware& hardware = TheHardware();
    std::lock_guard lock(hardware.mutex);
    format = hardware.settings.format;
    return true;
}

bool CTestPatternDevice::SetFormat(CCaptureFormat& format) {
    Hardware& hardware = TheHardware();
    std::lock_guard lock(hardware.mutex);
    // The format cannot change while a stream is running, because each frame in flight is encoded
    // from it.
    if (hardware.streaming) {
        SetErrorText(qm::LoadString(IDS_CAPTURE_DEVICE_BUSY));
        return false;
    }
    // An unknown pixel format becomes YUYV rather than failing.
    if (format.pixelFormat != kPixelFormatRgb24 && format.pixelFormat != kPixelFormatMjpeg) {
        format.pixelFormat = kPixelFormatYuyv;
    }
    // Nearness is the sum of the absolute differences of the two sides. For 700×500, 640×480
    // scores 80 and 800×600 scores 200, so 640×480 wins. min_element keeps the first of equal
    // scores, so a tie goes to the smaller size.
    const auto distance = [&format](const CCaptureFrameSize& size) {
        return std::abs(size.width - format.width) + std::abs(size.height - format.height);
    };
    const CCaptureFrameSize nearest =
        *std::min_element(kSizes.begin(), kSizes.end(),
                          [&](const auto& a, const auto& b) { return distance(a) < distance(b); });
    format.width = nearest.width;
    format.height = nearest.height;
    // The caller's format is written back with the size and byte counts actually used.
    CompleteFormat(format);
    hardware.settings.format = format;
    return true;
}

bool CTestPatternDevice::GetFrameInterval(std::uint32_t& numerator, std::uint32_t& denominator) {
    Hardware& hardware = TheHardware();
    std::lock_guard lock(hardware.mutex);
    numerator = hardware.settings.numerator;
    denominator = hardware.settings.denominator;
    return true;
}

bool CTestPatternDevice::SetFrameInterval(std::uint32_t& numerator, std::uint32_t& denominator) {
    // A zero part gives no usable rate, so the default of 15 frames per second takes its place.
    if (numerator == 0 || denominator == 0) {
        numerator = 1;
        denominator = kDefaultFramesPerSecond;
    }
    // Rates outside 1 to 30 frames per second become the nearest end of that range.
    const double rate = static_cast<double>(denominator) / numerator;
    if (rate > kMaxFramesPerSecond) {
        numerator = 1;
        denominator = kMaxFramesPerSecond;
    } else if (rate < kMinFramesPerSecond) {
        numerator = 1;
        denominator = kMinFramesPerSecond;
    }
    Hardware& hardware = TheHardware();
    std::lock_guard lock(hardware.mutex);
    hardware.settings.numerator = numerator;
    hardware.settings.denominator = denominator;
    return true;
}

std::vector<CCaptureInput> CTestPatternDevice::EnumInputs() {
    return {{"Tuner", kInputTypeTuner},
            {"Composite", kInputTypeComposite},
            {"S-Video", kInputTypeSVideo}};
}

int CTestPatternDevice::GetInput() {
    Hardware& hardware = TheHardware();
    std::lock_guard lock(hardware.mutex);
    return hardware.settings.input;
}

bool CTestPatternDevice::SetInput(int index) {
    // The index must name one of the three inputs that EnumInputs lists.
    if (index < 0 || index >= static_cast<int>(EnumInputs().size())) {
        return false;
    }
    Hardware& hardware = TheHardware();
    // scoped_lock takes both mutexes without deadlock. Holding frameMutex means the change waits
    // for the frame in flight, so the next delivered frame shows the new input.
    std::scoped_lock lock(hardware.frameMutex, hardware.mutex);
    hardware.settings.input = index;
    return true;
}

bool CTestPatternDevice::GetTuner(CCaptureTuner& tuner) {
    // The tuner never reports low units, and its range is the broadcast span given by kTunerLow
    // and kTunerHigh.
    tuner = CCaptureTuner{false, kTunerLow, kTunerHigh};
    return true;
}

bool CTestPatternDevice::GetFrequency(std::uint32_t& frequency) {
    Hardware& hardware = TheHardware();
    std::lock_guard lock(hardware.mutex);
    frequency = hardware.settings.frequency;
    return true;
}

bool CTestPatternDevice::SetFrequency(std::uint32_t frequency) {
    Hardware& hardware = TheHardware();
    std::scoped_lock lock(hardware.frameMutex, hardware.mutex);
    // A frequency outside the tuner span is clamped to it rather than refused.
    hardware.settings.frequency = std::clamp(frequency, kTunerLow, kTunerHigh);
    return true;
}

bool CTestPatternDevice::SetStandard(std::uint64_t standard) {
    Hardware& hardware = TheHardware();
    std::lock_guard lock(hardware.mutex);
    // The standard is only stored; it does not appear in the frame, so only mutex is taken.
    hardware.settings.standard = standard;
    return true;
}

std::vector<CCaptureDeviceControl> CTestPatternDevice::EnumControls() {
    return {
        {kControlBrightness, "Brightness", kControlMinimum, kControlMaximum, 1, kControlDefault},
        {kControlContrast, "Contrast", kControlMinimum, kControlMaximum, 1, kControlDefault}};
}

bool CTestPatternDevice::GetControl(std::uint32_t id, int& value) {
    Hardware& hardware = TheHardware();
    std::lock_guard lock(hardware.mutex);
    if (id == kControlBrightness) {
        value = hardware.settings.brightness;
    } else if (id == kControlContrast) {
        value = hardware.settings.contrast;
    } else {
        return false;
    }
    return true;
}

bool CTestPatternDevice::SetControl(std::uint32_t id, int value) {
    Hardware& hardware = TheHardware();
    std::scoped_lock lock(hardware.frameMutex, hardware.mutex);
    // The value is clamped before the id is checked, and an unknown id still fails.
    value = std::clamp(value, kControlMinimum, kControlMaximum);
    if (id == kControlBrightness) {
        hardware.settings.brightness = value;
    } else if (id == kControlContrast) {
        hardware.settings.contrast = value;
    } else {
        return false;
    }
    return true;
}

void CTestPatternDevice::UseSteppedClock(bool stepped) {
    Hardware& hardware = TheHardware();
    std::lock_guard lock(hardware.mutex);
    hardware.stepped = stepped;
    // Switching modes drops any unused steps, so an old StepClock count cannot draw frames later.
    hardware.stepsLeft = 0;
    hardware.changed.notify_all();
}

void CTestPatternDevice::StepClock(int frames) {
    Hardware& hardware = TheHardware();
    std::unique_lock lock(hardware.mutex);
    // Without a stream the steps would never be delivered, so the call returns at once instead of
    // waiting for ever.
    if (!hardware.streaming || frames <= 0) {
        return;
    }
    // The target counts from the frames already delivered. With delivered at 5 and frames at 2,
    // the wait ends when delivered reaches 7, or when EndStream clears streaming.
    const std::uint64_t target = hardware.delivered + static_cast<std::uint64_t>(frames);
    hardware.stepsLeft += frames;
    hardware.changed.notify_all();
    // The wait releases mutex, which lets CaptureNext take the steps and raise delivered.
    hardware.changed.wait(lock,
                          [&] { return hardware.delivered >= target || !hardware.streaming; });
}

void CTestPatternDevice::ResetSettings() {
    Hardware& hardware = TheHardware();
    std::lock_guard lock(hardware.mutex);
    hardware.settings = Settings();
    hardware.counter = 0;
}

bool CTestPatternDevice::BeginStream() {
    if (!m_claimed) {
        return false;
    }
    if (!m_jpegHandle) {
        // The compressor is created once and kept across streams; the destructor frees it. When it
        // is null, EncodeTestPattern refuses MJPEG frames.
        m_jpegHandle = tjInitCompress();
    }
    Hardware& hardware = TheHardware();
    std::lock_guard lock(hardware.mutex);
    hardware.streaming = true;
    // Steps left over from an earlier stream are cleared, and the first frame is due at once.
    hardware.stepsLeft = 0;
    m_nextFrame = std::chrono::steady_clock::now();
    return true;
}

CCaptureDevice::CaptureResult CTestPatternDevice::CaptureNext() {
    Hardware& hardware = TheHardware();
    Settings settings;
    std::uint32_t counter = 0;
    bool stepped = false;
    {
        std::unique_lock lock(hardware.mutex);
        stepped = hardware.stepped;
        if (stepped) {
            // In stepped mode the wait lasts at most kWaitSlice, for a step, a stop or a switch of
            // mode. Anything other than an available step returns NoFrame, and the caller comes
            // back to check again.
            if (!hardware.changed.wait_for(lock, kWaitSlice,
                                           [&] {
                                               return hardware.stepsLeft > 0 || IsStopRequested() ||
                                                      !hardware.stepped;
                                           }) ||
                IsStopRequested() || !hardware.stepped) {
                return CaptureResult::NoFrame;
            }
            // Each drawn frame uses up one step.
            --hardware.stepsLeft;
        } else {
            // In real time the wait lasts until the frame is due but no longer than kWaitSlice.
            // NoFrame is returned when a stop was asked for, when the frame is not yet due, or
            // when stepped mode was switched on during the wait.
            const auto due = std::min(m_nextFrame, std::chrono::steady_clock::now() + kWaitSlice);
            if (hardware.changed.wait_until(lock, due, [&] { return IsStopRequested(); }) ||
                std::chrono::steady_clock::now() < m_nextFrame || hardware.stepped) {
                return CaptureResult::NoFrame;
            }
            const auto duration = FrameDuration(hardware.settings);
            // The deadline moves on by one interval instead of being measured from now, so the
            // rate holds when drawing takes a varying time. At 15 fps the deadlines fall at 0,
            // 66.7 and 133.3 ms.
            m_nextFrame += duration;
            // After a stall the clock starts afresh instead of drawing the missed frames.
            m_nextFrame = std::max(m_nextFrame, std::chrono::steady_clock::now());
        }
    }
    // frameMutex is taken before mutex, the same order the setters use. It stays held until the
    // frame has been delivered.
    std::unique_lock frameLock(hardware.frameMutex);
    {
        std::lock_guard lock(hardware.mutex);
        settings = hardware.settings;
        // After a reset the first frame is numbered 1.
        counter = ++hardware.counter;
    }
    // A picture nobody would take, or that has no buffer to go into, is not drawn; its number
    // is used all the same.
    int buffer = 0;
    // The first of the two buffers that the sink has not been lent is used. When both are lent,
    // the frame is skipped.
    while (buffer < static_cast<int>(m_raw.size()) && IsLent(buffer)) {
        ++buffer;
    }
    if (buffer < static_cast<int>(m_raw.size()) && SinkWantsFrame()) {
        CTestPatternFrame frame;
        frame.width = settings.format.width;
        frame.height = settings.format.height;
        frame.counter = counter;
        frame.input = settings.input;
        // The frequency is stamped only when the tuner is the input; every other input stamps 0.
        frame.frequency = settings.input == kInputTuner ? settings.frequency : 0;
        frame.brightness = settings.brightness;
        frame.contrast = settings.contrast;
        DrawTestPattern(frame, m_canvas);
        std::size_t length = 0;
        std::vector<BYTE>& raw = m_raw[static_cast<std::size_t>(buffer)];
        // A failed encode, such as MJPEG without a compressor, delivers nothing but still returns
        // Frame.
        if (EncodeTestPattern(frame, m_canvas, settings.format, m_jpegHandle, raw, length)) {
            DeliverRaw(raw.data(), length, buffer);
        }
    }
    // delivered is raised only after the frame has been handed over, and StepClock waits on
    // exactly that.
    frameLock.unlock();
    if (stepped) {
        std::lock_guard lock(hardware.mutex);
        ++hardware.delivered;
        hardware.changed.notify_all();
    }
    // The result is Frame even when nothing was drawn, because this frame's time and number are
    // spent.
    return CaptureResult::Frame;
}

// Wakes any wait in CaptureNext so that it checks IsStopRequested again.
void CTestPatternDevice::WakeStream() {
    Hardware& hardware = TheHardware();
    std::lock_guard lock(hardware.mutex);
    hardware.changed.notify_all();
}

void CTestPatternDevice::EndStream() {
    Hardware& hardware = TheHardware();
    std::lock_guard lock(hardware.mutex);
    // Clearing streaming also releases a StepClock caller that is waiting.
    hardware.streaming = false;
    hardware.changed.notify_all();
}
