/*
 * Drives a V4L2 video-capture node through the CV4l2Io object it is given, on one file descriptor.
 * Open and the Get/Set methods turn the capture-device calls into ioctls and check each answer
 * against sane bounds. BeginStream asks the driver for memory-mapped buffers, maps and queues each
 * one, then starts the stream. CaptureNext polls, takes a filled buffer, delivers its bytes, and
 * gives the buffer back to the driver, unless the sink kept it. A kept buffer is marked in
 * m_heldOut until RequeueReturnedBuffers finds it returned. EndStream and ReleaseBuffers stop the
 * stream, unmap the buffers and ask the driver to free them.
 */
#include "platform/capture/v4l2_device.h"

#include "platform/capture/v4l2_io.h"
#include "platform/format_string.h"
#include "platform/string_ids.h"
#include "platform/string_table.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <linux/videodev2.h>
#include <poll.h>

namespace {

// The number of buffers asked for. The driver may grant another count, and BeginStream accepts 2
// to 32.
constexpr std::uint32_t kBufferCount = 4;
constexpr std::uint32_t kMinBufferCount = 2;
// A frame's buffer is lent to the sink only while the driver keeps this many others to fill.
constexpr std::size_t kBuffersLeftToDriver = 2;
// When no frame comes within this time, CaptureNext returns NoFrame.
constexpr int kPollTimeoutMs = 100;
// Bounds on enumerations, so a device that never says "no more" cannot hold the loop.
constexpr std::uint32_t kMaxEnumeration = 256;
// A buffer longer than 256 MiB is treated as a bad answer.
constexpr std::size_t kMaxBufferLength = std::size_t{256} << 20;

// The driver's strings are fixed arrays that may lack a closing NUL, so strnlen stops at the end
// of the array.
template <std::size_t N> std::string Text(const __u8 (&field)[N]) {
    const auto* begin = reinterpret_cast<const char*>(field);
    return std::string(begin, strnlen(begin, N));
}

// Either side of zero, or above kMaxFrameSide, makes the size unusable.
bool IsSaneSize(std::uint32_t width, std::uint32_t height) {
    return width > 0 && height > 0 && width <= static_cast<std::uint32_t>(kMaxFrameSide) &&
           height <= static_cast<std::uint32_t>(kMaxFrameSide);
}

// V4L2 input types only set tuners apart, so other inputs are told apart by a case-insensitive
// match on their name.
bool ContainsSVideo(const std::string& name) {
    std::string lower = name;
    std::transform(lower.begin(), lower.end(), lower.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return lower.find("s-video") != std::string::npos || lower.find("svideo") != std::string::npos;
}

} // namespace

CV4l2Device::CV4l2Device(std::string path, CV4l2Io& io) : m_path(std::move(path)), m_io(io) {}

CV4l2Device::~CV4l2Device() {
    Close();
}

// The node is opened only long enough to ask for its capabilities and is closed before anything is
// decided, so it is left closed on every path.
bool CV4l2Device::Identify(CV4l2Io& io, const std::string& path, CV4l2Identity& identity) {
    const int fd = io.Open(path);
    if (fd < 0) {
        return false;
    }
    v4l2_capability capability{};
    const bool answered = io.Ioctl(fd, VIDIOC_QUERYCAP, &capability) == 0;
    io.Close(fd);
    if (!answered) {
        return false;
    }
    // When DEVICE_CAPS is set, device_caps describes this node rather than the whole driver.
    const std::uint32_t caps = (capability.capabilities & V4L2_CAP_DEVICE_CAPS)
                                   ? capability.device_caps
                                   : capability.capabilities;
    // Both video capture and streaming I/O are required; a node lacking either is not listed.
    if (!(caps & V4L2_CAP_VIDEO_CAPTURE) || !(caps & V4L2_CAP_STREAMING)) {
        return false;
    }
    identity.card = Text(capability.card);
    identity.busInfo = Text(capability.bus_info);
    // The version is packed as major << 16 | minor << 8 | patch, so 0x050F02 reads "5.15.2".
    identity.version =
        qm::FormatString("%u.%u.%u", (capability.version >> 16) & 0xFF,
                         (capability.version >> 8) & 0xFF, capability.version & 0xFF);
    return true;
}

std::string CV4l2Device::SystemText(UINT id, int error) const {
    return qm::FormatString(id, m_path.c_str(), std::strerror(error));
}

bool CV4l2Device::Open() {
    // A second Open keeps the descriptor already held.
    if (m_fd >= 0) {
        return true;
    }
    m_busy = false;
    m_fd = m_io.Open(m_path);
    if (m_fd < 0) {
        // errno is read straight after the failed open, and EBUSY marks the device busy.
        m_busy = errno == EBUSY;
        SetErrorText(SystemText(IDS_CAPTURE_CANNOT_OPEN, errno));
        return false;
    }
    return true;
}

void CV4l2Device::Close() {
    StopStreaming();
    if (m_fd >= 0) {
        m_io.Close(m_fd);
        m_fd = -1;
    }
}

std::vector<CCaptureFormatInfo> CV4l2Device::EnumFormats() {
    std::vector<CCaptureFormatInfo> formats;
    // The loop ends at the first index the driver refuses, which is how V4L2 ends a list, or at
    // kMaxEnumeration.
    for (std::uint32_t index = 0; m_fd >= 0 && index < kMaxEnumeration; ++index) {
        v4l2_fmtdesc description{};
        description.index = index;
        description.type = V4L2_BUF_TYPE_VIDEO_CAPTURE;
        if (m_io.Ioctl(m_fd, VIDIOC_ENUM_FMT, &description) != 0) {
            break;
        }
        CCaptureFormatInfo info;
        info.pixelFormat = description.pixelformat;
        info.description = Text(description.description);
        for (std::uint32_t sizeIndex = 0; sizeIndex < kMaxEnumeration; ++sizeIndex) {
            v4l2_frmsizeenum size{};
            size.index = sizeIndex;
            size.pixel_format = description.pixelformat;
            // Only discrete sizes are listed: a stepwise or continuous range ends the size loop,
            // leaving the format with no sizes. An unusable discrete size is skipped and the loop
            // goes on.
            if (m_io.Ioctl(m_fd, VIDIOC_ENUM_FRAMESIZES, &size) != 0 ||
                size.type != V4L2_FRMSIZE_TYPE_DISCRETE) {
                break;
            }
            if (IsSaneSize(size.discrete.width, size.discrete.height)) {
                info.sizes.push_back({static_cast<int>(size.discrete.width),
                                      static_cast<int>(size.discrete.height)});
            }
        }
        formats.push_back(std::move(info));
    }
    return formats;
}

bool CV4l2Device::GetFormat(CCaptureFormat& format) {
    v4l2_format answer{};
    answer.type = V4L2_BUF_TYPE_VIDEO_CAPTURE;
    // An answer whose size fails IsSaneSize also counts as a failure.
    if (m_fd < 0 || m_io.Ioctl(m_fd, VIDIOC_G_FMT, &answer) != 0 ||
        !IsSaneSize(answer.fmt.pix.width, answer.fmt.pix.height)) {
        return false;
    }
    format.pixelFormat = answer.fmt.pix.pixelformat;
    format.width = static_cast<int>(answer.fmt.pix.width);
    format.height = static_cast<int>(answer.fmt.pix.height);
    format.bytesPerLine = answer.fmt.pix.bytesperline;
    format.imageSize = answer.fmt.pix.sizeimage;
    return true;
}

bool CV4l2Device::SetFormat(CCaptureFormat& format) {
    if (m_fd < 0 || format.width <= 0 || format.height <= 0) {
        return false;
    }
    v4l2_format request{};
    request.type = V4L2_BUF_TYPE_VIDEO_CAPTURE;
    request.fmt.pix.width = static_cast<std::uint32_t>(format.width);
    request.fmt.pix.height = static_cast<std::uint32_t>(format.height);
    request.fmt.pix.pixelformat = format.pixelFormat;
    // FIELD_ANY lets the driver choose the interlacing.
    request.fmt.pix.field = V4L2_FIELD_ANY;
    if (m_io.Ioctl(m_fd, VIDIOC_S_FMT, &request) != 0) {
        m_busy = errno == EBUSY;
        return false;
    }
    // Drivers adjust a request to what they can do, so the format is read back and the caller
    // receives the one actually set.
    return GetFormat(format);
}

bool CV4l2Device::GetFrameInterval(std::uint32_t& numerator, std::uint32_t& denominator) {
    v4l2_streamparm parameters{};
    parameters.type = V4L2_BUF_TYPE_VIDEO_CAPTURE;
    // A device without TIMEPERFRAME cannot report a rate, and zero parts are refused so no rate is
    // ever built from a zero.
    if (m_fd < 0 || m_io.Ioctl(m_fd, VIDIOC_G_PARM, &parameters) != 0 ||
        !(parameters.parm.capture.capability & V4L2_CAP_TIMEPERFRAME) ||
        parameters.parm.capture.timeperframe.numerator == 0 ||
        parameters.parm.capture.timeperframe.denominator == 0) {
        return false;
    }
    numerator = parameters.parm.capture.timeperframe.numerator;
    denominator = parameters.parm.capture.timeperframe.denominator;
    return true;
}

bool CV4l2Device::SetFrameInterval(std::uint32_t& numerator, std::uint32_t& denominator) {
    v4l2_streamparm parameters{};
    parameters.type = V4L2_BUF_TYPE_VIDEO_CAPTURE;
    if (m_fd < 0 || m_io.Ioctl(m_fd, VIDIOC_G_PARM, &parameters) != 0 ||
        !(parameters.parm.capture.capability & V4L2_CAP_TIMEPERFRAME)) {
        return false;
    }
    // Only the interval is changed inside the parameters just read, so the other capture fields
    // stay as the driver reported them.
    parameters.parm.capture.timeperframe.numerator = numerator;
    parameters.parm.capture.timeperframe.denominator = denominator;
    if (m_io.Ioctl(m_fd, VIDIOC_S_PARM, &parameters) != 0) {
        return false;
    }
    // The interval is read back because drivers round it to one they support.
    return GetFrameInterval(numerator, denominator);
}

std::vector<CCaptureInput> CV4l2Device::EnumInputs() {
    std::vector<CCaptureInput> inputs;
    for (std::uint32_t index = 0; m_fd >= 0 && index < kMaxEnumeration; ++index) {
        v4l2_input input{};
        input.index = index;
        if (m_io.Ioctl(m_fd, VIDIOC_ENUMINPUT, &input) != 0) {
            break;
        }
        CCaptureInput entry;
        entry.name = Text(input.name);
        if (input.type == V4L2_INPUT_TYPE_TUNER) {
            entry.type = kInputTypeTuner;
        } else {
            entry.type = ContainsSVideo(entry.name) ? kInputTypeSVideo : kInputTypeComposite;
        }
        inputs.push_back(std::move(entry));
    }
    return inputs;
}

int CV4l2Device::GetInput() {
    int index = -1;
    if (m_fd < 0 || m_io.Ioctl(m_fd, VIDIOC_G_INPUT, &index) != 0) {
        return -1;
    }
    return index;
}

bool CV4l2Device::SetInput(int index) {
    if (m_fd < 0 || index < 0) {
        return false;
    }
    return m_io.Ioctl(m_fd, VIDIOC_S_INPUT, &index) == 0;
}

// Returns the tuner index of the current input, or -1 when the input is unknown or is not a tuner.
// All three frequency methods go through it.
int CV4l2Device::CurrentTuner() {
    const int current = GetInput();
    if (current < 0) {
        return -1;
    }
    v4l2_input input{};
    input.index = static_cast<std::uint32_t>(current);
    if (m_io.Ioctl(m_fd, VIDIOC_ENUMINPUT, &input) != 0 || input.type != V4L2_INPUT_TYPE_TUNER) {
        return -1;
    }
    return static_cast<int>(input.tuner);
}

bool CV4l2Device::GetTuner(CCaptureTuner& tuner) {
    const int index = CurrentTuner();
    if (index < 0) {
        return false;
    }
    v4l2_tuner answer{};
    answer.index = static_cast<std::uint32_t>(index);
    // A range whose low end is above its high end counts as a failed answer.
    if (m_io.Ioctl(m_fd, VIDIOC_G_TUNER, &answer) != 0 || answer.rangelow > answer.rangehigh) {
        return false;
    }
    // V4L2_TUNER_CAP_LOW means frequencies are given in 62.5 Hz units instead of 62.5 kHz.
    tuner.lowUnits = (answer.capability & V4L2_TUNER_CAP_LOW) != 0;
    tuner.rangeLow = answer.rangelow;
    tuner.rangeHigh = answer.rangehigh;
    return true;
}

bool CV4l2Device::GetFrequency(std::uint32_t& frequency) {
    const int index = CurrentTuner();
    if (index < 0) {
        return false;
    }
    v4l2_frequency answer{};
    answer.tuner = static_cast<std::uint32_t>(index);
    if (m_io.Ioctl(m_fd, VIDIOC_G_FREQUENCY, &answer) != 0) {
        return false;
    }
    frequency = answer.frequency;
    return true;
}

bool CV4l2Device::SetFrequency(std::uint32_t frequency) {
    const int index = CurrentTuner();
    if (index < 0) {
        return false;
    }
    v4l2_frequency request{};
    request.tuner = static_cast<std::uint32_t>(index);
    // The frequency is always set as analogue TV.
    request.type = V4L2_TUNER_ANALOG_TV;
    request.frequency = frequency;
    return m_io.Ioctl(m_fd, VIDIOC_S_FREQUENCY, &request) == 0;
}

bool CV4l2Device::SetStandard(std::uint64_t standard) {
    v4l2_std_id id = standard;
    return m_fd >= 0 && m_io.Ioctl(m_fd, VIDIOC_S_STD, &id) == 0;
}

std::vector<CCaptureDeviceControl> CV4l2Device::EnumControls() {
    std::vector<CCaptureDeviceControl> controls;
    // NEXT_CTRL asks the driver for the first control with an id above the one given, so the flag
    // alone yields the first control.
    std::uint32_t next = V4L2_CTRL_FLAG_NEXT_CTRL;
    for (std::uint32_t count = 0; m_fd >= 0 && count < kMaxEnumeration; ++count) {
        v4l2_queryctrl query{};
        query.id = next;
        if (m_io.Ioctl(m_fd, VIDIOC_QUERYCTRL, &query) != 0) {
            break;
        }
        // A device that answers the same control again would loop for ever.
        if ((query.id & ~V4L2_CTRL_FLAG_NEXT_CTRL) <= (next & ~V4L2_CTRL_FLAG_NEXT_CTRL) &&
            count > 0) {
            break;
        }
        // next is moved on before the filter below, so a skipped control still advances the walk.
        next = query.id | V4L2_CTRL_FLAG_NEXT_CTRL;
        // Disabled controls, inverted ranges and types other than integer and boolean are left
        // out.
        if ((query.flags & V4L2_CTRL_FLAG_DISABLED) || query.minimum > query.maximum ||
            (query.type != V4L2_CTRL_TYPE_INTEGER && query.type != V4L2_CTRL_TYPE_BOOLEAN)) {
            continue;
        }
        // A reported step of 0 or less is given to callers as 1.
        controls.push_back({query.id, Text(query.name), query.minimum, query.maximum,
                            std::max(1, query.step), query.default_value});
    }
    return controls;
}

bool CV4l2Device::GetControl(std::uint32_t id, int& value) {
    v4l2_control control{};
    control.id = id;
    if (m_fd < 0 || m_io.Ioctl(m_fd, VIDIOC_G_CTRL, &control) != 0) {
        return false;
    }
    value = control.value;
    return true;
}

bool CV4l2Device::SetControl(std::uint32_t id, int value) {
    v4l2_control control{};
    control.id = id;
    control.value = value;
    return m_fd >= 0 && m_io.Ioctl(m_fd, VIDIOC_S_CTRL, &control) == 0;
}

bool CV4l2Device::BeginStream() {
    if (m_fd < 0) {
        return false;
    }
    v4l2_requestbuffers request{};
    request.count = kBufferCount;
    request.type = V4L2_BUF_TYPE_VIDEO_CAPTURE;
    request.memory = V4L2_MEMORY_MMAP;
    if (m_io.Ioctl(m_fd, VIDIOC_REQBUFS, &request) != 0) {
        m_busy = errno == EBUSY;
        SetErrorText(m_busy ? qm::LoadString(IDS_CAPTURE_DEVICE_BUSY)
                            : SystemText(IDS_CAPTURE_STREAM_FAILED, errno));
        return false;
    }
    // A granted count outside 2 to 32 is treated as a bad answer, and whatever the driver
    // allocated is freed.
    if (request.count < kMinBufferCount || request.count > kBufferCount * 8) {
        SetErrorText(qm::LoadString(IDS_CAPTURE_BAD_ANSWER));
        ReleaseBuffers();
        return false;
    }
    // ReleaseBuffers unmaps only the entries that have an address, so a failure partway through
    // frees just what was mapped.
    m_buffers.resize(request.count);
    // There is one held-out flag per buffer, and none is set at the start.
    m_heldOut.assign(request.count, false);
    for (std::uint32_t index = 0; index < request.count; ++index) {
        v4l2_buffer buffer{};
        buffer.index = index;
        buffer.type = V4L2_BUF_TYPE_VIDEO_CAPTURE;
        buffer.memory = V4L2_MEMORY_MMAP;
        if (m_io.Ioctl(m_fd, VIDIOC_QUERYBUF, &buffer) != 0 || buffer.length == 0 ||
            buffer.length > kMaxBufferLength) {
            SetErrorText(qm::LoadString(IDS_CAPTURE_BAD_ANSWER));
            ReleaseBuffers();
            return false;
        }
        // Each buffer is mapped at the offset the driver gave and then queued, so the driver can
        // fill it.
        void* address = m_io.Map(buffer.length, m_fd, buffer.m.offset);
        if (!address) {
            SetErrorText(SystemText(IDS_CAPTURE_STREAM_FAILED, errno));
            ReleaseBuffers();
            return false;
        }
        m_buffers[index] = {address, buffer.length};
        if (m_io.Ioctl(m_fd, VIDIOC_QBUF, &buffer) != 0) {
            SetErrorText(SystemText(IDS_CAPTURE_STREAM_FAILED, errno));
            ReleaseBuffers();
            return false;
        }
    }
    int type = V4L2_BUF_TYPE_VIDEO_CAPTURE;
    // The stream starts only after every buffer has been queued.
    if (m_io.Ioctl(m_fd, VIDIOC_STREAMON, &type) != 0) {
        m_busy = errno == EBUSY;
        SetErrorText(m_busy ? qm::LoadString(IDS_CAPTURE_DEVICE_BUSY)
                            : SystemText(IDS_CAPTURE_STREAM_FAILED, errno));
        ReleaseBuffers();
        return false;
    }
    return true;
}

CCaptureDevice::CaptureResult CV4l2Device::CaptureNext() {
    // Buffers the sink has given back since the last call are queued first, so the driver has them
    // to fill.
    if (!RequeueReturnedBuffers()) {
        return CaptureResult::End;
    }
    short revents = 0;
    const int ready = m_io.Poll(m_fd, kPollTimeoutMs, revents);
    // A timeout returns NoFrame; the caller checks for a stop and calls again.
    if (ready == 0) {
        return CaptureResult::NoFrame;
    }
    // An error or hang-up flag on the poll counts as a device that is gone (ENODEV). A failed poll
    // keeps its own errno.
    if (ready < 0 || (revents & (POLLERR | POLLHUP | POLLNVAL)) != 0) {
        const int error = ready < 0 ? errno : ENODEV;
        SetStreamError(error == ENODEV ? qm::LoadString(IDS_CAPTURE_DEVICE_GONE)
                                       : SystemText(IDS_CAPTURE_STREAM_FAILED, error));
        return CaptureResult::End;
    }
    v4l2_buffer buffer{};
    buffer.type = V4L2_BUF_TYPE_VIDEO_CAPTURE;
    buffer.memory = V4L2_MEMORY_MMAP;
    if (m_io.Ioctl(m_fd, VIDIOC_DQBUF, &buffer) != 0) {
        // Because the node is non-blocking, EAGAIN means the poll woke but no buffer was ready.
        if (errno == EAGAIN) {
            return CaptureResult::NoFrame;
        }
        SetStreamError(errno == ENODEV ? qm::LoadString(IDS_CAPTURE_DEVICE_GONE)
                                       : SystemText(IDS_CAPTURE_STREAM_FAILED, errno));
        return CaptureResult::End;
    }
    // A buffer we never gave cannot be read nor given back.
    if (buffer.index >= m_buffers.size()) {
        return CaptureResult::NoFrame;
    }
    // Buffers given back while this one was awaited count as the driver's again.
    if (!RequeueReturnedBuffers()) {
        return CaptureResult::End;
    }
    const MappedBuffer& mapped = m_buffers[buffer.index];
    // The number of buffers the sink still holds.
    const auto heldOut =
        static_cast<std::size_t>(std::count(m_heldOut.begin(), m_heldOut.end(), true));
    // The buffer is lent only when, after it, the driver still keeps two others. With 4 buffers
    // and 1 held, 4 ≥ 1 + 1 + 2, so it is lent. With 2 held, 4 < 5, so it is delivered as
    // kNotLendable.
    const bool spare = m_buffers.size() >= heldOut + 1 + kBuffersLeftToDriver;
    // A buffer flagged as an error, or with bytesused beyond its mapping, is not delivered but is
    // still requeued.
    if (!(buffer.flags & V4L2_BUF_FLAG_ERROR) && buffer.bytesused <= mapped.length) {
        DeliverRaw(static_cast<const BYTE*>(mapped.address), buffer.bytesused,
                   spare ? static_cast<int>(buffer.index) : kNotLendable);
    }
    // A lent buffer goes back to the driver once the sink has returned it.
    if (IsLent(static_cast<int>(buffer.index))) {
        m_heldOut[buffer.index] = true;
        return CaptureResult::Frame;
    }
    // A buffer the sink did not keep goes straight back to the driver, and a failure to queue it
    // ends the stream.
    return Requeue(buffer.index) ? CaptureResult::Frame : CaptureResult::End;
}

bool CV4l2Device::Requeue(std::uint32_t index) {
    v4l2_buffer buffer{};
    buffer.index = index;
    buffer.type = V4L2_BUF_TYPE_VIDEO_CAPTURE;
    buffer.memory = V4L2_MEMORY_MMAP;
    if (m_io.Ioctl(m_fd, VIDIOC_QBUF, &buffer) != 0) {
        SetStreamError(errno == ENODEV ? qm::LoadString(IDS_CAPTURE_DEVICE_GONE)
                                       : SystemText(IDS_CAPTURE_STREAM_FAILED, errno));
        return false;
    }
    return true;
}

bool CV4l2Device::RequeueReturnedBuffers() {
    for (std::size_t index = 0; index < m_heldOut.size(); ++index) {
        // The flag is cleared before the buffer is queued; a failed queue stops the walk and ends
        // the stream.
        if (m_heldOut[index] && !IsLent(static_cast<int>(index))) {
            m_heldOut[index] = false;
            if (!Requeue(static_cast<std::uint32_t>(index))) {
                return false;
            }
        }
    }
    return true;
}

void CV4l2Device::EndStream() {
    int type = V4L2_BUF_TYPE_VIDEO_CAPTURE;
    // The result of STREAMOFF is not checked. STREAMOFF also takes back every buffer still queued
    // with the driver.
    m_io.Ioctl(m_fd, VIDIOC_STREAMOFF, &type);
    m_heldOut.clear();
    ReleaseBuffers();
}

void CV4l2Device::ReleaseBuffers() {
    for (const MappedBuffer& buffer : m_buffers) {
        if (buffer.address) {
            m_io.Unmap(buffer.address, buffer.length);
        }
    }
    m_buffers.clear();
    // A zero count in REQBUFS asks the driver to free its buffers for this descriptor.
    v4l2_requestbuffers request{};
    request.type = V4L2_BUF_TYPE_VIDEO_CAPTURE;
    request.memory = V4L2_MEMORY_MMAP;
    m_io.Ioctl(m_fd, VIDIOC_REQBUFS, &request);
}
