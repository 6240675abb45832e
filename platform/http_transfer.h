#pragma once

#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

// One HTTP(S) GET into a file the caller has opened, over libcurl. Every transfer has limits of
// size and time, can be cancelled from another thread, and carries its own error text, so any
// number of transfers may run at once on their own threads. Only http and https are spoken, also
// across redirects; no proxy, cookie or .netrc setting other than the environment's proxy
// variables applies.

namespace qm {

struct TransferLimits {
    std::chrono::milliseconds connect;
    // The transfer fails when no byte arrives for this long (whole seconds, at least 1).
    std::chrono::seconds stall;
    std::chrono::milliseconds total;
    // Body bytes received, whatever the status; the transfer fails once they pass it.
    std::uint64_t maxBytes;
};

constexpr std::uint64_t kMiB = 1024 * 1024;
// A camera's picture, or a picture file copied for a camera.
constexpr TransferLimits kFrameTransferLimits{std::chrono::seconds(10), std::chrono::seconds(15),
                                              std::chrono::seconds(60), 64 * kMiB};
// A file fetched for the program (update information, setup program).
constexpr TransferLimits kFileTransferLimits{std::chrono::seconds(10), std::chrono::seconds(15),
                                             std::chrono::minutes(30), 512 * kMiB};

struct HttpCredentials {
    std::string user;
    std::string password;
};

struct HttpTransfer {
    std::string url;
    std::string userAgent;
    // Extra request lines, "Name: value"; "Accept: */*" is always sent.
    std::vector<std::string> headers;
    // Redirects libcurl follows (0: none; the 3xx answer and its target come back instead).
    long maxRedirects = 0;
    // Basic or Digest login, sent only to the scheme, host and port of url, never to a redirect
    // target elsewhere. Null: no login.
    const HttpCredentials* credentials = nullptr;
    TransferLimits limits = kFrameTransferLimits;
    // When set, from any thread, the transfer ends as cancelled within a few tens of
    // milliseconds, also while it waits for a silent server.
    const std::atomic<bool>* cancel = nullptr;
    // Called on the transfer's thread after each piece of the body was written, with the bytes
    // written so far.
    std::function<void(std::uint64_t written)> onWritten;
};

struct HttpTransferResult {
    // The whole answer arrived: no transport error, no limit passed, not cancelled. The status
    // may still be anything.
    bool received = false;
    bool cancelled = false;
    // 0 when no answer came.
    long status = 0;
    // Only a 200 answer's body is written; any other body is read and dropped.
    std::uint64_t bytesWritten = 0;
    // libcurl's (or our) description of what went wrong; empty when received.
    std::string errorText;
    // libcurl's number for it (CURLcode), 0 when received.
    int errorCode = 0;
    // The address whose server gave the final answer (after followed redirects).
    std::string lastUrl;
    // For a 401 answer: the realm its WWW-Authenticate line names, if any.
    std::string realm;
    // For a 3xx answer not followed: its "Location" resolved against lastUrl; else empty.
    std::string redirectUrl;
    // The final answer's Content-Type as the server sent it; empty when it sent none.
    std::string contentType;
    // The start of an answer's body that was not written (not 200): the server's own words on
    // why, when it gives them.
    std::string otherBody;
    static constexpr size_t kMaxOtherBody = 1024;
};

// Why no answer came, for a program's own words: the server's name is not known, nothing accepted
// the connection, or the server kept silent.
enum class HttpNoAnswer { kOther, kUnknownHost, kRefused, kTimedOut };
HttpNoAnswer NoAnswerReason(const HttpTransferResult& result);

// Truncates the file and writes the 200 answer's body into it from offset 0. Blocks until done;
// may be called on any thread.
HttpTransferResult TransferToFile(const HttpTransfer& transfer, int fd);

// One libcurl handle for many transfers, one after the other on one thread at a time: a camera
// that fetches a picture every frame keeps its connection, resolved names and TLS session
// instead of building them anew.
class HttpSession {
public:
    HttpSession();
    ~HttpSession();
    HttpSession(const HttpSession&) = delete;
    HttpSession& operator=(const HttpSession&) = delete;

    // As the function of that name.
    HttpTransferResult TransferToFile(const HttpTransfer& transfer, int fd);
    // As TransferToFile, the 200 answer's body replacing what body held (its capacity stays).
    HttpTransferResult TransferToMemory(const HttpTransfer& transfer,
                                        std::vector<unsigned char>& body);

private:
    struct Handles;
    HttpTransferResult Transfer(const HttpTransfer& transfer, int fd,
                                std::vector<unsigned char>* memory);

    std::unique_ptr<Handles> m_handles;
};

// "scheme://host:port" of an http or https address, scheme and host in lower case and the port
// always written out; "" when the text is no such address. Two addresses share an origin when
// these are equal.
std::string HttpOrigin(const std::string& url);

// Where a reference found on the page at base leads, resolved as a browser resolves links and
// picture sources (a relative path, "/path", "//host/path" or a whole address); "" when base is
// no http or https address or the reference leads to another scheme.
std::string ResolveHttpAddress(const std::string& base, const std::string& reference);

} // namespace qm
