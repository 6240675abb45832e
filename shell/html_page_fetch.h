#pragma once

#include "platform/http_transfer.h"

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

// Everything the HTML view shows for one address, fetched on a worker before the page is shown:
// the page, and for an HTML page every picture it names, each within the limits of a transfer
// and all of them within one budget of bytes. The page comes back pointing at the copies of its
// pictures (names the caller chooses), so showing it opens nothing on a disk or a network.

struct FetchedFile {
    std::string bytes;
    // The server's Content-Type; empty for a local file or when the server sent none.
    std::string contentType;
    // Where it came from: after followed redirects for an http address, the path for a file.
    std::string address;
};

struct PageFetchRequest {
    // An http or https address, or an absolute local path (PageAddress::location).
    std::string location;
    // The page's pictures are renamed namePrefix + their index in FetchedPage::pictures; a
    // picture that could not be fetched becomes namePrefix + kMissingPicture.
    std::string namePrefix;
    qm::TransferLimits limits = qm::kFrameTransferLimits;
    std::uint64_t maxTotalBytes = 64 * qm::kMiB;
    std::size_t maxPictures = 200;
};

struct FetchedPage {
    bool received = false;
    bool cancelled = false;
    FetchedFile page;
    std::vector<FetchedFile> pictures;
};

inline constexpr char kMissingPicture[] = "missing";

// Blocks until done or cancelled; for a worker thread.
FetchedPage FetchHtmlPage(const PageFetchRequest& request, const std::atomic<bool>& cancel);

// Whether a fetched file is an HTML page, by its Content-Type or else by its address's extension
// (none counts as HTML, as a server's directory page has none).
bool IsHtmlFile(const FetchedFile& file);
