/*
 * Gives the capture code its device access through libv4l2 and the poll system call, behind the
 * CV4l2Io interface. ListNodes finds the capture nodes in the device folder, and the other methods
 * pass their calls through, retrying or smoothing over interruption by signals. GetV4l2Io returns
 * the process-wide object that all callers share: the one last given to SetV4l2Io, or the built-in
 * libv4l2 one when none was given.
 */
#include "platform/capture/v4l2_io.h"

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <libv4l2.h>
#include <poll.h>
#include <sys/mman.h>

namespace {

constexpr const char* kDeviceFolder = "/dev";
constexpr const char* kNodePrefix = "video";

class LibV4l2Io final : public CV4l2Io {
public:
    std::vector<std::string> ListNodes() override {
        std::vector<std::pair<long, std::string>> numbered;
        std::error_code error;
        for (const auto& entry : std::filesystem::directory_iterator(kDeviceFolder, error)) {
            const std::string name = entry.path().filename().string();
            // Names without the prefix are skipped, and so is a bare "video" with no number after
            // it.
            if (name.rfind(kNodePrefix, 0) != 0 || name.size() == std::string(kNodePrefix).size()) {
                continue;
            }
            char* end = nullptr;
            const long number =
                std::strtol(name.c_str() + std::string(kNodePrefix).size(), &end, 10);
            // A tail that strtol cannot read to its end, such as "video0a", leaves the entry out.
            // Sorting by the parsed number puts video2 before video10, which a plain string sort
            // would not.
            if (*end == '\0') {
                numbered.emplace_back(number, entry.path().string());
            }
        }
        std::sort(numbered.begin(), numbered.end());
        std::vector<std::string> nodes;
        for (auto& node : numbered) {
            nodes.push_back(std::move(node.second));
        }
        return nodes;
    }

    // The node is opened non-blocking, so a dequeue with no frame ready returns at once; the
    // waiting is done in Poll.
    int Open(const std::string& path) override {
        return v4l2_open(path.c_str(), O_RDWR | O_NONBLOCK | O_CLOEXEC);
    }
    int Close(int fd) override { return v4l2_close(fd); }

    int Ioctl(int fd, unsigned long request, void* argument) override {
        int result = 0;
        // Calls cut short by a signal are repeated, so callers see only a real result or a real
        // failure.
        do {
            result = v4l2_ioctl(fd, request, argument);
        } while (result == -1 && errno == EINTR);
        return result;
    }

    void* Map(std::size_t length, int fd, std::int64_t offset) override {
        void* address = v4l2_mmap(nullptr, length, PROT_READ | PROT_WRITE, MAP_SHARED, fd, offset);
        return address == MAP_FAILED ? nullptr : address;
    }
    int Unmap(void* address, std::size_t length) override { return v4l2_munmap(address, length); }

    int Poll(int fd, int timeoutMs, short& revents) override {
        pollfd entry{fd, POLLIN | POLLPRI, 0};
        const int result = ::poll(&entry, 1, timeoutMs);
        revents = entry.revents;
        // A signal during the wait is reported as a timeout with nothing ready, so the caller
        // simply polls again.
        if (result < 0 && errno == EINTR) {
            return 0;
        }
        return result;
    }
};

LibV4l2Io g_libV4l2Io;
CV4l2Io* g_io = nullptr;

} // namespace

CV4l2Io::~CV4l2Io() = default;

CV4l2Io& GetV4l2Io() {
    // A null pointer given to SetV4l2Io falls back to the built-in libv4l2 object.
    return g_io ? *g_io : g_libV4l2Io;
}

void SetV4l2Io(CV4l2Io* io) {
    g_io = io;
}
