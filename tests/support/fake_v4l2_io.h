#pragma once

#include "platform/capture/v4l2_io.h"

#include <condition_variable>
#include <cstdint>
#include <deque>
#include <map>
#include <mutex>
#include <set>
#include <string>
#include <vector>

namespace qm::test {

// What the scripted device does when the stream asks for its next buffer.
struct FakeV4l2Event {
    enum class Kind { Frame, DeviceGone, PollError };
    Kind kind = Kind::Frame;
    std::vector<std::uint8_t> bytes; // written into the buffer
    // Hostile answers: a reported byte count other than the bytes' size, an index that was
    // never given out.
    long bytesUsed = -1;
    long index = -1;
};

// What a buffer holds from the moment it is queued until the driver fills it with a frame.
constexpr std::uint8_t kQueuedBufferFill = 0xEE;

// One scripted V4L2 capture node per path, answering as the kernel documentation says and
// refusing what it forbids (a format change while buffers exist, a buffer queued twice or out
// of range, streaming calls before buffers), so the device under test is held to the rules; a
// queued buffer is overwritten at once, so a frame read after its buffer went back shows it.
// Counts what is open and mapped, so a test can check that everything was given back.
class FakeV4l2Io : public CV4l2Io {
public:
    struct Node {
        std::string card = "Fake Camera";
        std::string busInfo = "usb-fake-1";
        bool capture = true;
        std::uint32_t pixelFormat = 0x56595559; // YUYV
        std::uint32_t width = 64;
        std::uint32_t height = 48;
        std::uint32_t bytesPerLine = 0; // 0: packed
        std::uint32_t bufferCount = 4;
        std::uint32_t bufferLength = 0; // 0: the image size
        int reqbufsError = 0;           // errno for REQBUFS with a count
        int streamonError = 0;
        bool reportsRate = true; // V4L2_CAP_TIMEPERFRAME
        std::vector<std::string> inputs{"Camera 1"};
    };

    FakeV4l2Io();
    ~FakeV4l2Io() override;

    void AddNode(const std::string& path, Node node);
    // Queues what the device answers next; events are used in order, one per dequeued buffer.
    void Script(const std::string& path, FakeV4l2Event event);
    // Scripted events not yet used.
    std::size_t ScriptLeft(const std::string& path) const;
    // Polls that found nothing scripted: once one comes after the script ran out, the stream
    // has handled every scripted frame and asks for the next.
    std::uint64_t IdlePolls(const std::string& path) const;
    // The device leaves as an unplugged USB camera does: it is no longer listed nor opened, and
    // what was open of it answers ENODEV (a stream sees POLLERR) until closed. Plugged in again
    // it is new: its scripts and buffers are gone, and what was open of it stays dead.
    void Unplug(const std::string& path);
    void Replug(const std::string& path);
    int OpenCount() const;
    int MappedCount() const;
    // Every VIDIOC_STREAMON asked for, refused or not.
    int StreamOnRequests() const;
    // Every open of the path asked for, refused or not.
    int OpenRequests(const std::string& path) const;
    // Every listing of the nodes: how often a program looked for its device.
    int ListRequests() const;

    std::vector<std::string> ListNodes() override;
    int Open(const std::string& path) override;
    int Close(int fd) override;
    int Ioctl(int fd, unsigned long request, void* argument) override;
    void* Map(std::size_t length, int fd, std::int64_t offset) override;
    int Unmap(void* address, std::size_t length) override;
    int Poll(int fd, int timeoutMs, short& revents) override;

private:
    struct NodeState {
        Node node;
        std::deque<FakeV4l2Event> script;
        std::vector<std::vector<std::uint8_t>> buffers;
        std::set<std::uint32_t> queued;
        std::deque<std::uint32_t> queueOrder;
        bool streaming = false;
        bool plugged = true;
        int generation = 0;
        int openRequests = 0;
        std::uint64_t idlePolls = 0;
        int input = 0;
        std::uint32_t numerator = 1;
        std::uint32_t denominator = 30;
    };

    struct OpenFile {
        std::string path;
        int generation = 0;
    };

    int Fail(int error) const;
    // Null for a file that was never open, or (gone set) whose device was unplugged since.
    NodeState* StateOf(int fd, bool* gone = nullptr);
    std::uint32_t ImageSize(const Node& node) const;
    int HandleStreaming(NodeState& state, unsigned long request, void* argument);

    mutable std::mutex m_mutex;
    std::map<std::string, NodeState> m_nodes;
    std::map<int, OpenFile> m_open;
    std::map<const void*, std::size_t> m_mapped;
    // Buffers of unplugged devices stay until the end, as a mapping outlives its device.
    std::vector<std::vector<std::uint8_t>> m_unpluggedBuffers;
    int m_nextFd = 100;
    int m_streamOns = 0;
    int m_listRequests = 0;
};

} // namespace qm::test
