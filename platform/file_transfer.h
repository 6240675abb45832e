#pragma once

#include "platform/http_transfer.h"

#include <atomic>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

// A local file read as a download is: the file may be a FIFO that nobody writes, a device that
// never ends or a file on a network mount, so the copy keeps the limits of an HTTP transfer and
// can be cancelled from another thread. Call it on a worker, never on the GUI thread: a read of a
// network file system that stopped answering blocks in the kernel, where no limit reaches it.

namespace qm {

struct FileTransferResult {
    // The whole file arrived: opened, read to its end, written, within the limits.
    bool received = false;
    bool cancelled = false;
    std::uint64_t bytesWritten = 0;
};

// Truncates fd and copies the file at path into it from offset 0. The copy fails when no byte
// arrives for limits.stall, when it lasts longer than limits.total or passes limits.maxBytes;
// when cancel is set it ends within a few tens of milliseconds (while the file is silent).
FileTransferResult TransferFileToFile(const std::string& path, int fd, const TransferLimits& limits,
                                      const std::atomic<bool>* cancel = nullptr);
// The same into memory: the file replaces what body held (its capacity stays). onRead, when
// given, is called on the calling thread after each piece, with the bytes read so far.
FileTransferResult TransferFileToMemory(const std::string& path, std::vector<unsigned char>& body,
                                        const TransferLimits& limits,
                                        const std::atomic<bool>* cancel = nullptr,
                                        const std::function<void(std::uint64_t read)>& onRead = {});

} // namespace qm
