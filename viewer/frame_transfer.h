#pragma once

#include <functional>
#include <memory>
#include <string>

namespace qm {

// How one fetch ended: good when the picture's bytes are in the file; otherwise the text to
// show (empty when there is none to show).
struct FetchResult {
    bool good = false;
    std::string errorText;
};

// Brings one picture from the server into a file. Made, used and destroyed on the fetch thread
// alone; only Wake is called from other threads.
class FrameTransfer {
public:
    virtual ~FrameTransfer() = default;
    // Replaces the contents of the open file fd with the body of url.
    virtual FetchResult Fetch(const std::string& url, int fd) = 0;
    // Ends the transfer in progress (and any question it asks the user) at once; a Fetch that
    // starts after a wake may end at once too, which the fetch loop expects.
    virtual void Wake() = 0;
};

using FrameTransferFactory = std::function<std::unique_ptr<FrameTransfer>()>;

} // namespace qm
