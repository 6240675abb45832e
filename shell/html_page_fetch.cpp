/*
 * Fetches one address and, for an HTML page, each distinct picture it names, then returns the page
 * rewritten to point at names the caller chooses. FetchFile copies one web or local file into an
 * anonymous memory file and reads it back. FetchHtmlPage calls it first for the page, then once
 * per new picture location: it takes FindPictureReferences' offsets, resolves each value against
 * the page's final address and splices the names in with ReplacePictureReferences. The page and
 * its pictures share one byte budget, and the cancel flag is checked after each fetch.
 */
#include "shell/html_page_fetch.h"

#include "platform/ascii_case.h"
#include "platform/file_transfer.h"
#include "shell/html_picture_refs.h"
#include "shell/page_address.h"

#include <algorithm>
#include <map>
#include <optional>
#include <sys/mman.h>
#include <unistd.h>

namespace {

constexpr long kMaxRedirects = 5;
constexpr long kHttpOk = 200;
constexpr char kUserAgent[] = "Quillmere";

// A file in memory, so that fetching leaves nothing on disk.
class MemoryFile {
public:
    // memfd_create gives -1 on failure; the destructor then closes nothing, and FetchFile gives up
    // when it sees the negative descriptor.
    MemoryFile() : m_fd(::memfd_create("qm-page", MFD_CLOEXEC)) {}
    ~MemoryFile() {
        if (m_fd >= 0) {
            ::close(m_fd);
        }
    }
    MemoryFile(const MemoryFile&) = delete;
    MemoryFile& operator=(const MemoryFile&) = delete;

    int Descriptor() const { return m_fd; }
    // Reads by position from offset 0 and loops over short reads. An error or an end of file
    // before size bytes gives nullopt; a size of 0 gives an empty string without any read.
    std::optional<std::string> Read(std::uint64_t size) const {
        std::string bytes(size, '\0');
        std::size_t done = 0;
        while (done < bytes.size()) {
            const ssize_t got =
                ::pread(m_fd, bytes.data() + done, bytes.size() - done, static_cast<off_t>(done));
            if (got <= 0) {
                return std::nullopt;
            }
            done += static_cast<std::size_t>(got);
        }
        return bytes;
    }

private:
    int m_fd;
};

std::optional<FetchedFile> FetchFile(const PageAddress& address, qm::TransferLimits limits,
                                     const std::atomic<bool>& cancel) {
    MemoryFile file;
    if (file.Descriptor() < 0 || address.location.empty()) {
        return std::nullopt;
    }
    FetchedFile fetched;
    fetched.address = address.location;
    std::uint64_t size = 0;
    if (address.IsWeb()) {
        qm::HttpTransfer transfer;
        transfer.url = address.location;
        transfer.userAgent = kUserAgent;
        transfer.maxRedirects = kMaxRedirects;
        transfer.limits = limits;
        transfer.cancel = &cancel;
        const qm::HttpTransferResult result = qm::TransferToFile(transfer, file.Descriptor());
        if (!result.received || result.status != kHttpOk) {
            return std::nullopt;
        }
        size = result.bytesWritten;
        fetched.contentType = result.contentType;
        // The final address after redirects replaces the requested one, so the page's relative
        // picture references resolve against where the page really came from.
        if (!result.lastUrl.empty()) {
            fetched.address = result.lastUrl;
        }
    } else {
        // A local file gets no content type, so IsHtmlFile judges it by its extension.
        const qm::FileTransferResult result =
            qm::TransferFileToFile(address.location, file.Descriptor(), limits, &cancel);
        if (!result.received) {
            return std::nullopt;
        }
        size = result.bytesWritten;
    }
    std::optional<std::string> bytes = file.Read(size);
    if (!bytes) {
        return std::nullopt;
    }
    fetched.bytes = std::move(*bytes);
    return fetched;
}

} // namespace

bool IsHtmlFile(const FetchedFile& file) {
    if (!file.contentType.empty()) {
        return qm::StartsWithNoCase(file.contentType, "text/html") ||
               qm::StartsWithNoCase(file.contentType, "application/xhtml");
    }
    const std::string path = file.address.substr(0, file.address.find_first_of("?#"));
    const std::string name = path.substr(path.find_last_of('/') + 1);
    const std::size_t dot = name.find_last_of('.');
    if (dot == std::string::npos) {
        return true;
    }
    const std::string extension = qm::AsciiLower(name.substr(dot + 1));
    return extension == "htm" || extension == "html" || extension == "shtml" ||
           extension == "xhtml";
}

FetchedPage FetchHtmlPage(const PageFetchRequest& request, const std::atomic<bool>& cancel) {
    FetchedPage fetched;
    qm::TransferLimits limits = request.limits;
    limits.maxBytes = std::min(limits.maxBytes, request.maxTotalBytes);
    std::optional<FetchedFile> page = FetchFile(ParsePageAddress(request.location), limits, cancel);
    // A failure without cancellation returns with both received and cancelled false.
    if (!page || cancel) {
        fetched.cancelled = cancel;
        return fetched;
    }
    std::uint64_t budget = request.maxTotalBytes - page->bytes.size();
    if (IsHtmlFile(*page)) {
        const std::vector<PictureReference> references = FindPictureReferences(page->bytes);
        std::vector<std::string> names;
        // A picture the page names twice is fetched once.
        std::map<std::string, std::string> nameOf;
        for (const PictureReference& reference : references) {
            const PageAddress picture = ResolvePageReference(page->address, reference.value);
            auto known = nameOf.find(picture.location);
            if (known == nameOf.end()) {
                std::string name = request.namePrefix + kMissingPicture;
                // Each picture is held to the smaller of the per-transfer cap and the bytes still
                // left.
                limits.maxBytes = std::min(request.limits.maxBytes, budget);
                std::optional<FetchedFile> file;
                // The fetch runs only when both checks pass. Once maxPictures are kept or the
                // budget is spent, each further new location gets the missing name; prefix "p"
                // gives "p0" and "p1" for fetched pictures and "pmissing" for the rest.
                if (fetched.pictures.size() < request.maxPictures && budget > 0 &&
                    (file = FetchFile(picture, limits, cancel))) {
                    name = request.namePrefix + std::to_string(fetched.pictures.size());
                    budget -= file->bytes.size();
                    fetched.pictures.push_back(std::move(*file));
                }
                // Cancellation among the pictures returns without the page, with received false.
                if (cancel) {
                    fetched.cancelled = true;
                    return fetched;
                }
                // Failed locations are remembered too, so a second mention is not fetched again
                // and gets the same missing name.
                known = nameOf.emplace(picture.location, std::move(name)).first;
            }
            // names stays parallel to references, which ReplacePictureReferences pairs by index.
            names.push_back(known->second);
        }
        page->bytes = ReplacePictureReferences(page->bytes, references, names);
    }
    fetched.page = std::move(*page);
    fetched.received = true;
    return fetched;
}
