/*
 * Pushes a whole buffer through write(2), retrying after signals and resuming after partial
 * writes.
 */
#include "platform/write_all.h"

#include <cerrno>
#include <unistd.h>

namespace qm {

bool WriteAllBytes(int fd, const void* data, std::size_t size) {
    const char* next = static_cast<const char*>(data);
    while (size > 0) {
        const ssize_t written = ::write(fd, next, size);
        if (written < 0 && errno == EINTR) {
            continue;
        }
        // A write that takes zero bytes counts as failure, so the loop cannot spin on a descriptor
        // that accepts nothing.
        if (written <= 0) {
            return false;
        }
        next += written;
        size -= static_cast<std::size_t>(written);
    }
    return true;
}

} // namespace qm
