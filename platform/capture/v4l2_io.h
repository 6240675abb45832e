#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

// Every call the V4L2 device makes to the kernel passes this seam: libv4l2 in the programs
// (which also converts formats the device has no converter for), a scripted device in tests.
// The calls answer as the system calls do: -1 with errno set on failure.
class CV4l2Io {
public:
    virtual ~CV4l2Io();
    // The capture nodes' paths ("/dev/video0" ...), by number.
    virtual std::vector<std::string> ListNodes() = 0;
    virtual int Open(const std::string& path) = 0;
    virtual int Close(int fd) = 0;
    virtual int Ioctl(int fd, unsigned long request, void* argument) = 0;
    // Null when the buffer cannot be mapped.
    virtual void* Map(std::size_t length, int fd, std::int64_t offset) = 0;
    virtual int Unmap(void* address, std::size_t length) = 0;
    // Waits up to the timeout for a frame: 1 ready (revents holds poll's events), 0 timeout.
    virtual int Poll(int fd, int timeoutMs, short& revents) = 0;
};

// The seam the V4L2 devices use; libv4l2 unless a test installed its own (null restores it).
CV4l2Io& GetV4l2Io();
void SetV4l2Io(CV4l2Io* io);
