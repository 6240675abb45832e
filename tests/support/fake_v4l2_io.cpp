/*
 * Stands in for the V4L2 device calls: the constructor registers the object through SetV4l2Io and
 * the destructor clears it with null. Tests describe nodes with AddNode and feed frames with
 * Script; the code under test then lists, opens, queries, requests and maps buffers, queues them,
 * starts streaming and alternates Poll with VIDIOC_DQBUF, each step checked against the path's
 * NodeState. One mutex guards all state, so worker threads and the test thread may call at once.
 * Open files remember the node's generation, which lets Unplug and Replug turn them dead.
 */
#include "support/fake_v4l2_io.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <linux/videodev2.h>
#include <poll.h>
#include <thread>

namespace qm::test {

namespace {

// Zero-fills the field and copies at most N-1 bytes, so the text always ends in a zero byte; a
// 40-character name in a 32-byte field keeps its first 31.
template <std::size_t N> void CopyText(__u8 (&field)[N], const std::string& text) {
    std::memset(field, 0, N);
    std::memcpy(field, text.data(), std::min(text.size(), N - 1));
}

} // namespace

FakeV4l2Io::FakeV4l2Io() {
    SetV4l2Io(this);
}

FakeV4l2Io::~FakeV4l2Io() {
    SetV4l2Io(nullptr);
}

// For a path already known, only the description is replaced; the script, buffers and counters
// stay.
void FakeV4l2Io::AddNode(const std::string& path, Node node) {
    std::lock_guard lock(m_mutex);
    m_nodes[path].node = std::move(node);
}

void FakeV4l2Io::Script(const std::string& path, FakeV4l2Event event) {
    std::lock_guard lock(m_mutex);
    m_nodes[path].script.push_back(std::move(event));
}

std::size_t FakeV4l2Io::ScriptLeft(const std::string& path) const {
    std::lock_guard lock(m_mutex);
    const auto node = m_nodes.find(path);
    return node == m_nodes.end() ? 0 : node->second.script.size();
}

// The generation is left alone: StateOf treats a node that is not plugged as gone, so its open
// files answer ENODEV until Replug, and the buffers stay where any mapping points.
void FakeV4l2Io::Unplug(const std::string& path) {
    std::lock_guard lock(m_mutex);
    NodeState& state = m_nodes[path];
    state.plugged = false;
    state.script.clear();
}

void FakeV4l2Io::Replug(const std::string& path) {
    std::lock_guard lock(m_mutex);
    NodeState& state = m_nodes[path];
    // Moving each inner vector keeps its heap memory at the same address, so a mapping taken
    // before the replug still points at live bytes.
    for (auto& buffer : state.buffers) {
        m_unpluggedBuffers.push_back(std::move(buffer));
    }
    state.buffers.clear();
    state.queued.clear();
    state.queueOrder.clear();
    state.script.clear();
    state.streaming = false;
    state.input = 0;
    state.plugged = true;
    // Files opened before this keep the old generation, so StateOf still finds them gone after the
    // node is plugged again.
    ++state.generation;
}

std::uint64_t FakeV4l2Io::IdlePolls(const std::string& path) const {
    std::lock_guard lock(m_mutex);
    const auto node = m_nodes.find(path);
    return node == m_nodes.end() ? 0 : node->second.idlePolls;
}

int FakeV4l2Io::OpenRequests(const std::string& path) const {
    std::lock_guard lock(m_mutex);
    const auto node = m_nodes.find(path);
    return node == m_nodes.end() ? 0 : node->second.openRequests;
}

int FakeV4l2Io::OpenCount() const {
    std::lock_guard lock(m_mutex);
    return static_cast<int>(m_open.size());
}

int FakeV4l2Io::MappedCount() const {
    std::lock_guard lock(m_mutex);
    return static_cast<int>(m_mapped.size());
}

int FakeV4l2Io::StreamOnRequests() const {
    std::lock_guard lock(m_mutex);
    return m_streamOns;
}

int FakeV4l2Io::ListRequests() const {
    std::lock_guard lock(m_mutex);
    return m_listRequests;
}

// Only plugged nodes are listed, in path order since m_nodes is a map; every call is counted, even
// one that finds nothing.
std::vector<std::string> FakeV4l2Io::ListNodes() {
    std::lock_guard lock(m_mutex);
    ++m_listRequests;
    std::vector<std::string> paths;
    for (const auto& [path, state] : m_nodes) {
        if (state.plugged) {
            paths.push_back(path);
        }
    }
    return paths;
}

// Answers like a failing system call: errno set and -1 returned.
int FakeV4l2Io::Fail(int error) const {
    errno = error;
    return -1;
}

// An unknown path fails without being counted; a known but unplugged one counts the request, then
// fails with ENOENT. Descriptors start at 100 and only grow, so a closed number is never handed
// out again.
int FakeV4l2Io::Open(const std::string& path) {
    std::lock_guard lock(m_mutex);
    const auto node = m_nodes.find(path);
    if (node == m_nodes.end()) {
        return Fail(ENOENT);
    }
    ++node->second.openRequests;
    if (!node->second.plugged) {
        return Fail(ENOENT);
    }
    const int fd = m_nextFd++;
    m_open[fd] = {path, node->second.generation};
    return fd;
}

// A file whose device is gone still closes, since m_open holds it until now; an unknown or
// twice-closed descriptor gives EBADF.
int FakeV4l2Io::Close(int fd) {
    std::lock_guard lock(m_mutex);
    if (!m_open.erase(fd)) {
        return Fail(EBADF);
    }
    return 0;
}

// A node unplugged, or replugged since the open, counts as gone: opened at generation 0 and
// replugged to 1, the file stays gone although plugged is true again.
FakeV4l2Io::NodeState* FakeV4l2Io::StateOf(int fd, bool* gone) {
    const auto open = m_open.find(fd);
    if (open == m_open.end()) {
        return nullptr;
    }
    NodeState& state = m_nodes[open->second.path];
    const bool unplugged = !state.plugged || state.generation != open->second.generation;
    if (gone) {
        *gone = unplugged;
    }
    return unplugged ? nullptr : &state;
}

// Without bytesPerLine the lines are packed at two bytes a pixel: the default 64 by 48 node gives
// 128 bytes a line and 6144 in all.
std::uint32_t FakeV4l2Io::ImageSize(const Node& node) const {
    const std::uint32_t line = node.bytesPerLine ? node.bytesPerLine : node.width * 2;
    return line * node.height;
}

int FakeV4l2Io::Ioctl(int fd, unsigned long request, void* argument) {
    std::lock_guard lock(m_mutex);
    bool gone = false;
    NodeState* state = StateOf(fd, &gone);
    if (!state) {
        // A file whose device left answers ENODEV, one never opened EBADF, before the request is
        // looked at.
        return Fail(gone ? ENODEV : EBADF);
    }
    Node& node = state->node;
    switch (request) {
    case VIDIOC_QUERYCAP: {
        auto* capability = static_cast<v4l2_capability*>(argument);
        std::memset(capability, 0, sizeof *capability);
        CopyText(capability->card, node.card);
        CopyText(capability->bus_info, node.busInfo);
        CopyText(capability->driver, "fake");
        capability->version = 0x060101;
        // Only the device-caps flag is set at top level, so the answer lies in device_caps:
        // capture and streaming for a capture node, video output otherwise.
        capability->capabilities = V4L2_CAP_DEVICE_CAPS;
        capability->device_caps =
            node.capture ? V4L2_CAP_VIDEO_CAPTURE | V4L2_CAP_STREAMING : V4L2_CAP_VIDEO_OUTPUT;
        return 0;
    }
    // Exactly one format, at index 0 and for the capture type; asking for index 1 ends the listing
    // with EINVAL.
    case VIDIOC_ENUM_FMT: {
        auto* description = static_cast<v4l2_fmtdesc*>(argument);
        if (description->index != 0 || description->type != V4L2_BUF_TYPE_VIDEO_CAPTURE) {
            return Fail(EINVAL);
        }
        description->pixelformat = node.pixelFormat;
        CopyText(description->description, "fake format");
        return 0;
    }
    case VIDIOC_ENUM_FRAMESIZES: {
        auto* size = static_cast<v4l2_frmsizeenum*>(argument);
        if (size->index != 0 || size->pixel_format != node.pixelFormat) {
            return Fail(EINVAL);
        }
        size->type = V4L2_FRMSIZE_TYPE_DISCRETE;
        size->discrete = {node.width, node.height};
        return 0;
    }
    case VIDIOC_G_FMT:
    case VIDIOC_S_FMT: {
        auto* format = static_cast<v4l2_format*>(argument);
        if (format->type != V4L2_BUF_TYPE_VIDEO_CAPTURE) {
            return Fail(EINVAL);
        }
        // S_FMT changes nothing and reports the node's fixed format as G_FMT does, but is refused
        // with EBUSY once buffers exist.
        if (request == VIDIOC_S_FMT && !state->buffers.empty()) {
            return Fail(EBUSY);
        }
        format->fmt.pix.width = node.width;
        format->fmt.pix.height = node.height;
        format->fmt.pix.pixelformat = node.pixelFormat;
        format->fmt.pix.bytesperline = node.bytesPerLine ? node.bytesPerLine : node.width * 2;
        format->fmt.pix.sizeimage = ImageSize(node);
        format->fmt.pix.field = V4L2_FIELD_NONE;
        return 0;
    }
    case VIDIOC_G_PARM:
    case VIDIOC_S_PARM: {
        auto* parameters = static_cast<v4l2_streamparm*>(argument);
        // Without frame-rate support the capture parameters are cleared; reading them still
        // succeeds while setting them fails with EINVAL.
        if (!node.reportsRate) {
            parameters->parm.capture = {};
            return request == VIDIOC_S_PARM ? Fail(EINVAL) : 0;
        }
        if (request == VIDIOC_S_PARM) {
            // Any period asked for is kept and echoed back; the state starts at 1/30.
            state->numerator = parameters->parm.capture.timeperframe.numerator;
            state->denominator = parameters->parm.capture.timeperframe.denominator;
        }
        parameters->parm.capture.capability = V4L2_CAP_TIMEPERFRAME;
        parameters->parm.capture.timeperframe = {state->numerator, state->denominator};
        return 0;
    }
    case VIDIOC_ENUMINPUT: {
        auto* input = static_cast<v4l2_input*>(argument);
        // The index is unsigned, so only the upper end needs a check; S_INPUT below reads a signed
        // int and checks both ends.
        if (input->index >= node.inputs.size()) {
            return Fail(EINVAL);
        }
        CopyText(input->name, node.inputs[input->index]);
        input->type = V4L2_INPUT_TYPE_CAMERA;
        return 0;
    }
    case VIDIOC_G_INPUT:
        *static_cast<int*>(argument) = state->input;
        return 0;
    case VIDIOC_S_INPUT: {
        const int index = *static_cast<int*>(argument);
        if (index < 0 || index >= static_cast<int>(node.inputs.size())) {
            return Fail(EINVAL);
        }
        state->input = index;
        return 0;
    }
    // Refused as by a device without controls, tuner or video standards; every other request goes
    // to HandleStreaming, which answers unknown ones with ENOTTY.
    case VIDIOC_QUERYCTRL:
    case VIDIOC_G_CTRL:
    case VIDIOC_S_CTRL:
    case VIDIOC_G_TUNER:
    case VIDIOC_G_FREQUENCY:
    case VIDIOC_S_FREQUENCY:
    case VIDIOC_S_STD:
        return Fail(EINVAL);
    default:
        return HandleStreaming(*state, request, argument);
    }
}

int FakeV4l2Io::HandleStreaming(NodeState& state, unsigned long request, void* argument) {
    Node& node = state.node;
    switch (request) {
    case VIDIOC_REQBUFS: {
        auto* buffers = static_cast<v4l2_requestbuffers*>(argument);
        if (buffers->memory != V4L2_MEMORY_MMAP || buffers->type != V4L2_BUF_TYPE_VIDEO_CAPTURE) {
            return Fail(EINVAL);
        }
        // A count of zero frees the buffers and stops the stream, but is refused with EBUSY while
        // any buffer is still mapped.
        if (buffers->count == 0) {
            // Buffers still mapped cannot be freed.
            for (const auto& buffer : state.buffers) {
                if (m_mapped.count(buffer.data())) {
                    return Fail(EBUSY);
                }
            }
            state.buffers.clear();
            state.queued.clear();
            state.queueOrder.clear();
            state.streaming = false;
            return 0;
        }
        // The scripted error is checked before the busy test, so it is reported even on a second
        // request.
        if (node.reqbufsError) {
            return Fail(node.reqbufsError);
        }
        if (!state.buffers.empty() || state.streaming) {
            return Fail(EBUSY);
        }
        const std::uint32_t length = node.bufferLength ? node.bufferLength : ImageSize(node);
        // The granted count is always the node's bufferCount, whatever count was asked for.
        buffers->count = node.bufferCount;
        state.buffers.assign(node.bufferCount, std::vector<std::uint8_t>(length, 0));
        return 0;
    }
    case VIDIOC_QUERYBUF: {
        auto* buffer = static_cast<v4l2_buffer*>(argument);
        if (buffer->index >= state.buffers.size()) {
            return Fail(EINVAL);
        }
        buffer->length = static_cast<std::uint32_t>(state.buffers[buffer->index].size());
        // A buffer's map offset is its index times 0x10000, which Map divides back: index 2 gets
        // 0x20000 and maps as buffer 2.
        buffer->m.offset = buffer->index * 0x10000;
        return 0;
    }
    case VIDIOC_QBUF: {
        auto* buffer = static_cast<v4l2_buffer*>(argument);
        if (buffer->index >= state.buffers.size() || state.queued.count(buffer->index) ||
            !m_mapped.count(state.buffers[buffer->index].data())) {
            return Fail(EINVAL);
        }
        state.queued.insert(buffer->index);
        state.queueOrder.push_back(buffer->index);
        // A queued buffer is the driver's to fill at any moment: whoever still reads it reads
        // this.
        std::fill(state.buffers[buffer->index].begin(), state.buffers[buffer->index].end(),
                  kQueuedBufferFill);
        return 0;
    }
    case VIDIOC_STREAMON:
        // Counted before any check, so refused requests count too; streaming then needs at least
        // one queued buffer.
        ++m_streamOns;
        if (node.streamonError) {
            return Fail(node.streamonError);
        }
        if (state.queued.empty()) {
            return Fail(EINVAL);
        }
        state.streaming = true;
        return 0;
    // Stopping takes every buffer off the queue but keeps the buffers and their mappings.
    case VIDIOC_STREAMOFF:
        state.streaming = false;
        state.queued.clear();
        state.queueOrder.clear();
        return 0;
    case VIDIOC_DQBUF: {
        auto* buffer = static_cast<v4l2_buffer*>(argument);
        if (!state.streaming) {
            return Fail(EINVAL);
        }
        // With nothing scripted or nothing queued, the call answers as a non-blocking device
        // without a frame yet.
        if (state.script.empty() || state.queueOrder.empty()) {
            return Fail(EAGAIN);
        }
        FakeV4l2Event event = std::move(state.script.front());
        state.script.pop_front();
        // The DeviceGone event is used up and only this call fails; the node itself stays plugged.
        if (event.kind == FakeV4l2Event::Kind::DeviceGone) {
            return Fail(ENODEV);
        }
        // Buffers are filled in the order they were queued; the copy is clamped to the buffer, so
        // a longer frame is cut and a shorter one leaves fill bytes after it.
        const std::uint32_t index = state.queueOrder.front();
        state.queueOrder.pop_front();
        state.queued.erase(index);
        std::vector<std::uint8_t>& memory = state.buffers[index];
        std::memcpy(memory.data(), event.bytes.data(), std::min(memory.size(), event.bytes.size()));
        // Scripted values replace the real index and byte count when set; otherwise the filled
        // buffer's index and the frame's size are reported.
        buffer->index = event.index >= 0 ? static_cast<std::uint32_t>(event.index) : index;
        buffer->bytesused = event.bytesUsed >= 0 ? static_cast<std::uint32_t>(event.bytesUsed)
                                                 : static_cast<std::uint32_t>(event.bytes.size());
        buffer->flags = 0;
        if (event.index >= 0) {
            // The device claims another buffer; ours goes back to the queue as the driver would.
            state.queued.insert(index);
            state.queueOrder.push_back(index);
        }
        return 0;
    }
    default:
        return Fail(ENOTTY);
    }
}

// The offset divided by 0x10000 picks the buffer, whose size must equal length exactly; a gone
// device, a wrong index or a wrong length maps nothing and sets EINVAL.
void* FakeV4l2Io::Map(std::size_t length, int fd, std::int64_t offset) {
    std::lock_guard lock(m_mutex);
    NodeState* state = StateOf(fd);
    const auto index = static_cast<std::size_t>(offset / 0x10000);
    if (!state || index >= state->buffers.size() || state->buffers[index].size() != length) {
        errno = EINVAL;
        return nullptr;
    }
    void* address = state->buffers[index].data();
    // The address is the vector's own data, so the caller reads exactly what QBUF and DQBUF write
    // there.
    m_mapped[address] = length;
    return address;
}

int FakeV4l2Io::Unmap(void* address, std::size_t length) {
    std::lock_guard lock(m_mutex);
    const auto mapped = m_mapped.find(address);
    // The length must match the one recorded by Map, and a second unmap of the same address fails.
    if (mapped == m_mapped.end() || mapped->second != length) {
        return Fail(EINVAL);
    }
    m_mapped.erase(mapped);
    return 0;
}

// A gone device reports POLLERR, an unknown descriptor POLLNVAL, each as one ready file.
int FakeV4l2Io::Poll(int fd, int, short& revents) {
    {
        std::lock_guard lock(m_mutex);
        bool gone = false;
        NodeState* state = StateOf(fd, &gone);
        if (!state) {
            revents = gone ? POLLERR : POLLNVAL;
            return 1;
        }
        // A pending Frame or DeviceGone event makes the file readable so DQBUF delivers it; a
        // leading PollError is used up here and reported as POLLERR.
        if (!state->script.empty()) {
            if (state->script.front().kind == FakeV4l2Event::Kind::PollError) {
                state->script.pop_front();
                revents = POLLERR;
                return 1;
            }
            revents = POLLIN;
            return 1;
        }
        // Counted under the lock: IdlePolls relies on it to tell that the script ran out and the
        // stream came back for more.
        ++state->idlePolls;
    }
    // Nothing scripted: a short wait stands for the device's silence.
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
    revents = 0;
    return 0;
}

} // namespace qm::test
