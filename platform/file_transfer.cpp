#include "platform/file_transfer.h"

#include "platform/write_all.h"

#include <cerrno>
#include <chrono>
#include <fcntl.h>
#include <functional>
#include <poll.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

using Clock = std::chrono::steady_clock;

// How often a silent source looks at the cancel flag and its limits.
constexpr int kCheckMilliseconds = 50;

class Descriptor {
public:
    explicit Descriptor(int fd) : m_fd(fd) {}
    ~Descriptor() {
        if (m_fd >= 0) {
            ::close(m_fd);
        }
    }
    Descriptor(const Descriptor&) = delete;
    Descriptor& operator=(const Descriptor&) = delete;
    int Get() const { return m_fd; }

private:
    int m_fd;
};

using qm::FileTransferResult;

// Reads the file at path to its end within the limits, handing each piece to write.
FileTransferResult CopyFileWithin(const std::string& path, const qm::TransferLimits& limits,
                                  const std::atomic<bool>* cancel,
                                  const std::function<bool(const char*, std::size_t)>& write) {
    FileTransferResult result;
    // Without O_NONBLOCK, opening a FIFO waits for a writer and reading it waits for data, where
    // neither the flag nor the limits can reach the thread.
    const Descriptor source(::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY));
    struct stat info {};
    if (source.Get() < 0 || ::fstat(source.Get(), &info) != 0 || S_ISDIR(info.st_mode)) {
        return result;
    }
    const Clock::time_point start = Clock::now();
    Clock::time_point lastData = start;
    char buffer[65536];
    for (;;) {
        if (cancel && cancel->load()) {
            result.cancelled = true;
            return result;
        }
        const Clock::time_point now = Clock::now();
        if (now - lastData >= limits.stall || now - start >= limits.total) {
            return result;
        }
        // A FIFO without a writer reports nothing here; one whose writer has gone reports its end.
        pollfd ready{source.Get(), POLLIN, 0};
        const int events = ::poll(&ready, 1, kCheckMilliseconds);
        if (events < 0 && errno != EINTR) {
            return result;
        }
        if (events <= 0) {
            continue;
        }
        const ssize_t got = ::read(source.Get(), buffer, sizeof buffer);
        if (got < 0) {
            if (errno == EINTR || errno == EAGAIN) {
                continue;
            }
            return result;
        }
        if (got == 0) {
            result.received = true;
            return result;
        }
        if (result.bytesWritten + static_cast<std::uint64_t>(got) > limits.maxBytes ||
            !write(buffer, static_cast<std::size_t>(got))) {
            return result;
        }
        result.bytesWritten += static_cast<std::uint64_t>(got);
        lastData = Clock::now();
    }
}

} // namespace

namespace qm {

FileTransferResult TransferFileToFile(const std::string& path, int fd, const TransferLimits& limits,
                                      const std::atomic<bool>* cancel) {
    if (::ftruncate(fd, 0) != 0 || ::lseek(fd, 0, SEEK_SET) != 0) {
        return {};
    }
    return CopyFileWithin(path, limits, cancel, [fd](const char* data, std::size_t size) {
        return qm::WriteAllBytes(fd, data, size);
    });
}

FileTransferResult TransferFileToMemory(const std::string& path, std::vector<unsigned char>& body,
                                        const TransferLimits& limits,
                                        const std::atomic<bool>* cancel,
                                        const std::function<void(std::uint64_t read)>& onRead) {
    body.clear();
    return CopyFileWithin(path, limits, cancel, [&](const char* data, std::size_t size) {
        body.insert(body.end(), data, data + size);
        if (onRead) {
            onRead(body.size());
        }
        return true;
    });
}

} // namespace qm
