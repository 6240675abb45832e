/*
 * Shared logic of a capture device above its driver calls. ChooseFormat picks a native format
 * through SetFormat. StartStreaming sizes m_dib for the converter and starts a thread running
 * StreamLoop, which calls CaptureNext until told to stop or the stream ends. Each frame then
 * passes through DeliverRaw to the sink, either lent raw as a CCaptureLoan or converted into
 * m_dib. Lent buffers are bits of m_lentBuffers under m_loanMutex, and StopStreaming waits for all
 * to return before EndStream.
 */
#include "platform/capture/capture_device.h"

#include "platform/string_ids.h"
#include "platform/string_table.h"

#include <algorithm>
#include <array>
#include <limits>

namespace {

// Native formats in the order they are preferred: cheapest to convert first.
constexpr std::array<std::uint32_t, 4> kPreferredFormats = {kPixelFormatYuyv, kPixelFormatMjpeg,
                                                            kPixelFormatRgb24, kPixelFormatBgr24};

} // namespace

bool FrameIntervalFromUnits(double units, std::uint32_t& numerator, std::uint32_t& denominator) {
    // The negated test rejects NaN as well as values below 1.
    if (!(units >= 1)) {
        return false;
    }
    // Truncated and clamped: 333333.7 units give 333333 over kFrameTimeUnitsPerSecond, and values
    // beyond the uint32 range give its maximum.
    numerator = static_cast<std::uint32_t>(
        std::min(units, static_cast<double>(std::numeric_limits<std::uint32_t>::max())));
    denominator = kFrameTimeUnitsPerSecond;
    return true;
}

CCaptureDevice::~CCaptureDevice() = default;

// The order is kPreferredFormats', not the device's; other formats are never offered, and a format
// listed twice appears once.
std::vector<std::uint32_t> CCaptureDevice::OfferedFormats() {
    const std::vector<CCaptureFormatInfo> formats = EnumFormats();
    std::vector<std::uint32_t> offered;
    for (std::uint32_t preferred : kPreferredFormats) {
        if (std::any_of(formats.begin(), formats.end(),
                        [preferred](const auto& info) { return info.pixelFormat == preferred; })) {
            offered.push_back(preferred);
        }
    }
    return offered;
}

bool CCaptureDevice::ChooseFormat(int width, int height, CCaptureFormat& chosen, int choice) {
    const std::vector<std::uint32_t> offered = OfferedFormats();
    if (offered.empty() || choice < 0) {
        SetErrorText(qm::LoadString(IDS_CAPTURE_NO_FORMAT));
        return false;
    }
    chosen = CCaptureFormat{};
    // choice wraps around: with three formats offered, choice 4 picks the second.
    chosen.pixelFormat = offered[static_cast<std::size_t>(choice) % offered.size()];
    chosen.width = width;
    chosen.height = height;
    return SetFormat(chosen);
}

bool CCaptureDevice::StartStreaming(CCaptureSink* sink) {
    // Already streaming: true, and the sink passed now is ignored.
    if (IsStreaming()) {
        return true;
    }
    CCaptureFormat format;
    if (!GetFormat(format) || !m_converter.SetFormat(format)) {
        SetErrorText(qm::LoadString(IDS_CAPTURE_NO_FORMAT));
        return false;
    }
    m_dib.resize(m_converter.GetDibSize());
    if (!BeginStream()) {
        return false;
    }
    // Set before the thread starts, so StreamLoop sees them from its first pass.
    m_sink = sink;
    m_streamError.clear();
    m_stop = false;
    m_ended = false;
    m_thread = std::thread([this] { StreamLoop(); });
    return true;
}

void CCaptureDevice::StopStreaming() {
    if (!IsStreaming()) {
        return;
    }
    // m_stop is set before the wake, so the woken loop leaves instead of capturing again.
    m_stop = true;
    WakeStream();
    m_thread.join();
    // After the join no new loans can appear; the sink is asked to give back the ones it holds.
    m_sink->RecallLoans();
    {
        // The buffers are unmapped or refilled once the stream has ended.
        std::unique_lock lock(m_loanMutex);
        m_loanReturned.wait(lock, [this] { return m_lentBuffers == 0; });
    }
    EndStream();
    m_sink = nullptr;
}

void CCaptureDevice::StreamLoop() {
    while (!m_stop) {
        if (CaptureNext() == CaptureResult::End) {
            // An end caused by stopping is not reported as an error.
            if (!m_stop) {
                m_ended = true;
                m_sink->OnCaptureError(m_streamError);
            }
            return;
        }
    }
}

bool CCaptureDevice::DeliverRaw(const BYTE* raw, std::size_t length, int buffer) {
    // A frame the sink does not want is skipped and counts as delivered.
    if (!m_sink->WantsFrame()) {
        return true;
    }
    if (m_converter.ConvertsByRows() && m_converter.HoldsFrame(length)) {
        CCaptureLoan frame(raw, length);
        // A buffer index outside 0 to kMaxLentBuffer gives a loan not tied to the device, so no
        // bit is set and nothing needs returning.
        if (buffer >= 0 && buffer <= kMaxLentBuffer) {
            std::lock_guard lock(m_loanMutex);
            // The bit is set before the sink sees the frame, so a return from another thread
            // always finds it set.
            m_lentBuffers |= std::uint64_t{1} << buffer;
            frame = CCaptureLoan(*this, buffer, raw, length);
        }
        // When the sink declines the raw frame, it is converted below as well.
        if (m_sink->OnCaptureRawFrame(m_converter.GetFormat(), frame)) {
            return true;
        }
    }
    if (!m_converter.Convert(raw, length, m_dib.data())) {
        m_sink->OnUnconvertibleFrame();
        return false;
    }
    m_sink->OnCaptureFrame(m_converter.GetHeader(), m_dib.data(), m_dib.size());
    return true;
}

bool CCaptureDevice::IsLent(int buffer) const {
    std::lock_guard lock(m_loanMutex);
    // Shift binds tighter than &, so this tests bit buffer of m_lentBuffers.
    return buffer >= 0 && buffer <= kMaxLentBuffer && (m_lentBuffers >> buffer & 1) != 0;
}

void CCaptureDevice::ReturnBuffer(int buffer) {
    std::lock_guard lock(m_loanMutex);
    m_lentBuffers &= ~(std::uint64_t{1} << buffer);
    // Wakes StopStreaming's wait, which checks whether every bit is clear.
    m_loanReturned.notify_all();
}

CCaptureLoan::CCaptureLoan(CCaptureLoan&& other) noexcept
    : m_device(other.m_device), m_buffer(other.m_buffer), m_bytes(other.m_bytes),
      m_length(other.m_length) {
    // The source loses its device, so its own Return does nothing.
    other.m_device = nullptr;
    other.m_bytes = nullptr;
    other.m_length = 0;
}

CCaptureLoan& CCaptureLoan::operator=(CCaptureLoan&& other) noexcept {
    if (this != &other) {
        // The buffer held so far goes back before the other's is taken; on self-assignment it
        // would be returned while still in use, which the check prevents.
        Return();
        m_device = other.m_device;
        m_buffer = other.m_buffer;
        m_bytes = other.m_bytes;
        m_length = other.m_length;
        other.m_device = nullptr;
        other.m_bytes = nullptr;
        other.m_length = 0;
    }
    return *this;
}

// Clears the device after returning, so a second call does nothing.
void CCaptureLoan::Return() {
    if (m_device) {
        m_device->ReturnBuffer(m_buffer);
        m_device = nullptr;
        m_bytes = nullptr;
        m_length = 0;
    }
}
