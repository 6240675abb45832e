/*
 * Runs single HTTP GETs through libcurl and saves a 200 answer's body to a file descriptor or a
 * byte vector. HttpSession keeps one easy handle and one multi handle. Each Transfer resets the
 * easy handle, sets every option from the HttpTransfer through SetOptions, and drives it with
 * Perform, whose poll loop checks the cancel flag between waits. OnBody and OnProgress share a
 * TransferState that counts bytes, keeps the start of a non-200 body and records limit and write
 * failures; Transfer builds its result from that state. HttpOrigin and ResolveHttpAddress parse
 * addresses with libcurl's URL API.
 */
#include "platform/http_transfer.h"

#include "platform/string_ids.h"
#include "platform/string_table.h"
#include "platform/write_all.h"

#include <algorithm>
#include <cctype>
#include <curl/curl.h>
#include <memory>
#include <mutex>
#include <unistd.h>
#include <vector>

namespace {

// Together with a low-speed time of stall seconds, libcurl aborts when less than one byte per
// second arrives over that whole span, that is, when nothing arrives.
constexpr long kStalledBytesPerSecond = 1;
constexpr long kHttpOk = 200;

struct HandleDeleter {
    void operator()(CURL* curl) const { curl_easy_cleanup(curl); }
};
struct ListDeleter {
    void operator()(curl_slist* list) const { curl_slist_free_all(list); }
};
struct MultiDeleter {
    void operator()(CURLM* multi) const { curl_multi_cleanup(multi); }
};
struct UrlDeleter {
    void operator()(CURLU* url) const { curl_url_cleanup(url); }
};

// call_once makes curl_global_init run exactly once, however many threads create sessions.
void InitialiseCurlOnce() {
    static std::once_flag once;
    std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

// What the callbacks of one transfer share. The body goes to the file when memory is null.
struct TransferState {
    CURL* curl;
    int fd;
    std::vector<unsigned char>* memory;
    const qm::HttpTransfer& transfer;
    // Counts every body byte, whatever the status, against maxBytes; written counts only the bytes
    // kept from a 200 answer.
    std::uint64_t received = 0;
    std::uint64_t written = 0;
    bool tooLarge = false;
    bool writeFailed = false;
    std::string otherBody{};
};

// This is libcurl's write callback. Returning CURL_WRITEFUNC_ERROR instead of size ends the
// transfer with a write error, and Transfer then reads tooLarge or writeFailed to choose its own
// text.
size_t OnBody(char* data, size_t, size_t size, void* userData) {
    auto& state = *static_cast<TransferState*>(userData);
    state.received += size;
    if (state.received > state.transfer.limits.maxBytes) {
        state.tooLarge = true;
        return CURL_WRITEFUNC_ERROR;
    }
    // The status is read for each piece, so a body answered with any other status is never stored
    // in the file or in memory.
    long status = 0;
    curl_easy_getinfo(state.curl, CURLINFO_RESPONSE_CODE, &status);
    if (status != kHttpOk) {
        // The min caps otherBody at kMaxOtherBody bytes: with 1000 bytes stored and a 100-byte
        // piece, 24 are appended. The whole piece still counts as taken, so the transfer goes on.
        state.otherBody.append(
            data, std::min(size, qm::HttpTransferResult::kMaxOtherBody - state.otherBody.size()));
        return size;
    }
    if (state.memory) {
        state.memory->insert(state.memory->end(), data, data + size);
    } else if (!qm::WriteAllBytes(state.fd, data, size)) {
        state.writeFailed = true;
        return CURL_WRITEFUNC_ERROR;
    }
    state.written += size;
    if (state.transfer.onWritten) {
        state.transfer.onWritten(state.written);
    }
    return size;
}

// A nonzero return makes libcurl end the transfer with CURLE_ABORTED_BY_CALLBACK, which Transfer
// reports as cancelled. A null flag never cancels.
int OnProgress(void* userData, curl_off_t, curl_off_t, curl_off_t, curl_off_t) {
    const auto* cancel = static_cast<const std::atomic<bool>*>(userData);
    return cancel && cancel->load() ? 1 : 0;
}

long Milliseconds(std::chrono::milliseconds duration) {
    return static_cast<long>(duration.count());
}

void SetOptions(CURL* curl, const qm::HttpTransfer& transfer, TransferState& state,
                curl_slist* headers, char* errorBuffer) {
    curl_easy_setopt(curl, CURLOPT_URL, transfer.url.c_str());
    curl_easy_setopt(curl, CURLOPT_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(curl, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
    // Without NOSIGNAL, libcurl may use signals for name-resolution timeouts, which does not mix
    // with transfers running on several threads.
    curl_easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(curl, CURLOPT_ERRORBUFFER, errorBuffer);
    curl_easy_setopt(curl, CURLOPT_USERAGENT, transfer.userAgent.c_str());
    curl_easy_setopt(curl, CURLOPT_HTTPHEADER, headers);
    // A login's second request counts as a redirect for libcurl, so the limit is set only
    // where redirects are followed.
    if (transfer.maxRedirects > 0) {
        curl_easy_setopt(curl, CURLOPT_FOLLOWLOCATION, 1L);
        curl_easy_setopt(curl, CURLOPT_MAXREDIRS, transfer.maxRedirects);
    }
    // Credentials stay with the origin they were given for; libcurl drops them when a redirect
    // leads to another scheme, host or port unless this is set.
    curl_easy_setopt(curl, CURLOPT_UNRESTRICTED_AUTH, 0L);
    if (transfer.credentials) {
        curl_easy_setopt(curl, CURLOPT_HTTPAUTH, CURLAUTH_BASIC | CURLAUTH_DIGEST);
        curl_easy_setopt(curl, CURLOPT_USERNAME, transfer.credentials->user.c_str());
        curl_easy_setopt(curl, CURLOPT_PASSWORD, transfer.credentials->password.c_str());
    }
    curl_easy_setopt(curl, CURLOPT_CONNECTTIMEOUT_MS, Milliseconds(transfer.limits.connect));
    curl_easy_setopt(curl, CURLOPT_TIMEOUT_MS, Milliseconds(transfer.limits.total));
    curl_easy_setopt(curl, CURLOPT_LOW_SPEED_LIMIT, kStalledBytesPerSecond);
    // A low-speed time of 0 would switch libcurl's check off, so at least 1 s is used.
    curl_easy_setopt(curl, CURLOPT_LOW_SPEED_TIME,
                     std::max<long>(1, static_cast<long>(transfer.limits.stall.count())));
    // When the server announces the size in advance, libcurl fails at once with
    // CURLE_FILESIZE_EXCEEDED. OnBody's own count covers answers that announce no size.
    curl_easy_setopt(curl, CURLOPT_MAXFILESIZE_LARGE,
                     static_cast<curl_off_t>(transfer.limits.maxBytes));
    curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, &OnBody);
    curl_easy_setopt(curl, CURLOPT_WRITEDATA, &state);
    curl_easy_setopt(curl, CURLOPT_NOPROGRESS, 0L);
    curl_easy_setopt(curl, CURLOPT_XFERINFOFUNCTION, &OnProgress);
    // The flag's address is handed to OnProgress unchanged; the cast only fits libcurl's void
    // pointer, and the flag is only read.
    curl_easy_setopt(curl, CURLOPT_XFERINFODATA, const_cast<std::atomic<bool>*>(transfer.cancel));
}

// Takes the realm from the last answer's WWW-Authenticate line. For Digest realm="cam", nonce="x",
// the seven characters realm=" are skipped and cam, up to the next quote, is returned. Without a
// closing quote the rest of the line is taken.
std::string RealmOf(CURL* curl) {
    curl_header* header = nullptr;
    if (curl_easy_header(curl, "WWW-Authenticate", 0, CURLH_HEADER, -1, &header) != CURLHE_OK) {
        return {};
    }
    std::string value = header->value;
    std::string::size_type start = value.find("realm=\"");
    if (start == std::string::npos) {
        return {};
    }
    start += 7;
    return value.substr(start, value.find('"', start) - start);
}

// A stalled server gives libcurl no reason to call back for up to a second; a viewer closing or
// a camera stopping must not wait that long, so the transfer looks at the flag itself this often.
constexpr int kCancelCheckMilliseconds = 50;

// Runs one transfer on the multi handle, not curl_easy_perform, so the loop can wake every
// kCancelCheckMilliseconds and see the cancel flag even while libcurl waits on a silent server.
// Returns CURLE_OUT_OF_MEMORY when the multi handle is missing or fails.
CURLcode Perform(CURLM* multi, CURL* curl, const std::atomic<bool>* cancel) {
    if (!multi || curl_multi_add_handle(multi, curl) != CURLM_OK) {
        return CURLE_OUT_OF_MEMORY;
    }
    CURLcode code = CURLE_OK;
    for (;;) {
        int running = 0;
        if (curl_multi_perform(multi, &running) != CURLM_OK) {
            code = CURLE_OUT_OF_MEMORY;
            break;
        }
        // When no handle is still running, the done message carries the transfer's result.
        // CURLE_RECV_ERROR is returned when no such message is found.
        if (running == 0) {
            int left = 0;
            CURLMsg* message = curl_multi_info_read(multi, &left);
            code =
                message && message->msg == CURLMSG_DONE ? message->data.result : CURLE_RECV_ERROR;
            break;
        }
        if (cancel && cancel->load()) {
            code = CURLE_ABORTED_BY_CALLBACK;
            break;
        }
        curl_multi_poll(multi, nullptr, 0, kCancelCheckMilliseconds, nullptr);
    }
    // The easy handle leaves the multi handle on every way out of the loop, so the next transfer
    // can add it again.
    curl_multi_remove_handle(multi, curl);
    return code;
}

// On failure libcurl writes a detailed message into the error buffer; the generic text for the
// code is used only when the buffer stayed empty.
std::string TextOf(CURLcode code, const char* errorBuffer) {
    return errorBuffer[0] ? errorBuffer : curl_easy_strerror(code);
}

} // namespace

namespace qm {

// Owned by the session. Either handle is null when libcurl could not create it, and Transfer and
// Perform turn a null handle into an out-of-memory result.
struct HttpSession::Handles {
    std::unique_ptr<CURLM, MultiDeleter> multi;
    std::unique_ptr<CURL, HandleDeleter> curl;
};

HttpSession::HttpSession() : m_handles(std::make_unique<Handles>()) {
    InitialiseCurlOnce();
    m_handles->multi.reset(curl_multi_init());
    m_handles->curl.reset(curl_easy_init());
}

HttpSession::~HttpSession() = default;

HttpTransferResult HttpSession::TransferToFile(const HttpTransfer& transfer, int fd) {
    // The file is emptied and rewound so the body starts at offset 0 even if the descriptor was
    // used before. If this fails, no request is sent.
    if (::ftruncate(fd, 0) != 0 || ::lseek(fd, 0, SEEK_SET) != 0) {
        HttpTransferResult result;
        result.errorText = LoadString(IDS_TRANSFER_WRITE_FAILED);
        return result;
    }
    return Transfer(transfer, fd, nullptr);
}

HttpTransferResult HttpSession::TransferToMemory(const HttpTransfer& transfer,
                                                 std::vector<unsigned char>& body) {
    // clear keeps the vector's capacity, so a camera that fetches pictures of similar size reuses
    // the same memory.
    body.clear();
    return Transfer(transfer, -1, &body);
}

HttpTransferResult HttpSession::Transfer(const HttpTransfer& transfer, int fd,
                                         std::vector<unsigned char>* memory) {
    HttpTransferResult result;
    CURL* curl = m_handles->curl.get();
    // The handle keeps its connections, resolved names and TLS sessions; every option is set
    // again for each transfer.
    if (curl) {
        curl_easy_reset(curl);
    }
    // curl_slist_append returns null on failure and leaves the old list intact, so only a
    // successful append replaces list. If the first append fails, the list is null and the
    // transfer ends below as out of memory.
    curl_slist* list = curl_slist_append(nullptr, "Accept: */*");
    for (const std::string& header : transfer.headers) {
        if (curl_slist* longer = curl_slist_append(list, header.c_str())) {
            list = longer;
        }
    }
    std::unique_ptr<curl_slist, ListDeleter> headers(list);
    if (!curl || !headers) {
        result.errorText = curl_easy_strerror(CURLE_OUT_OF_MEMORY);
        return result;
    }
    // The state lives in this stack frame and is reached only from callbacks during Perform, which
    // returns before the frame ends.
    TransferState state{curl, fd, memory, transfer};
    char errorBuffer[CURL_ERROR_SIZE] = {};
    SetOptions(curl, transfer, state, headers.get(), errorBuffer);

    CURLcode code = Perform(m_handles->multi.get(), curl, transfer.cancel);
    // Read even after a failure; the status stays 0 when no answer came.
    curl_easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &result.status);
    char* lastUrl = nullptr;
    if (curl_easy_getinfo(curl, CURLINFO_EFFECTIVE_URL, &lastUrl) == CURLE_OK && lastUrl) {
        result.lastUrl = lastUrl;
    }
    char* redirectUrl = nullptr;
    // The Location target is kept only for a 3xx answer, which with maxRedirects 0 is the answer
    // that was not followed.
    if (result.status >= 300 && result.status < 400 &&
        curl_easy_getinfo(curl, CURLINFO_REDIRECT_URL, &redirectUrl) == CURLE_OK && redirectUrl) {
        result.redirectUrl = redirectUrl;
    }
    if (result.status == 401) {
        result.realm = RealmOf(curl);
    }
    char* contentType = nullptr;
    if (curl_easy_getinfo(curl, CURLINFO_CONTENT_TYPE, &contentType) == CURLE_OK && contentType) {
        result.contentType = contentType;
    }
    result.bytesWritten = state.written;
    result.otherBody = std::move(state.otherBody);
    result.received = code == CURLE_OK;
    result.errorCode = static_cast<int>(code);
    result.cancelled = code == CURLE_ABORTED_BY_CALLBACK;
    // The size limit and a failed write take precedence over libcurl's text, because both also
    // produce a CURLcode. For example, OnBody's CURL_WRITEFUNC_ERROR after too many bytes gives a
    // write-error code, but the text names the limit.
    if (state.tooLarge || code == CURLE_FILESIZE_EXCEEDED) {
        result.errorText = FormatString(IDS_TRANSFER_TOO_LARGE,
                                        static_cast<unsigned long long>(transfer.limits.maxBytes));
    } else if (state.writeFailed) {
        result.errorText = LoadString(IDS_TRANSFER_WRITE_FAILED);
    } else if (code != CURLE_OK) {
        result.errorText = TextOf(code, errorBuffer);
    }
    // The handle outlives this transfer; the error buffer does not.
    curl_easy_setopt(curl, CURLOPT_ERRORBUFFER, nullptr);
    return result;
}

// Creates a fresh session for each call, so no connection is kept between calls.
HttpTransferResult TransferToFile(const HttpTransfer& transfer, int fd) {
    return HttpSession().TransferToFile(transfer, fd);
}

std::string ResolveHttpAddress(const std::string& base, const std::string& reference) {
    if (HttpOrigin(base).empty()) {
        return {};
    }
    std::unique_ptr<CURLU, UrlDeleter> url(curl_url());
    // Setting the reference over the parsed base makes libcurl resolve it relative to the base.
    // CURLU_ALLOW_SPACE lets references containing spaces through.
    if (!url || curl_url_set(url.get(), CURLUPART_URL, base.c_str(), 0) != CURLUE_OK ||
        curl_url_set(url.get(), CURLUPART_URL, reference.c_str(), CURLU_ALLOW_SPACE) != CURLUE_OK) {
        return {};
    }
    char* text = nullptr;
    std::string resolved;
    if (curl_url_get(url.get(), CURLUPART_URL, &text, 0) == CURLUE_OK && text) {
        resolved = text;
    }
    curl_free(text);
    return HttpOrigin(resolved).empty() ? std::string() : resolved;
}

HttpNoAnswer NoAnswerReason(const HttpTransferResult& result) {
    // Every other code counts as kOther, including 0 for an answer that was received.
    switch (static_cast<CURLcode>(result.errorCode)) {
    case CURLE_COULDNT_RESOLVE_HOST:
    case CURLE_COULDNT_RESOLVE_PROXY:
        return HttpNoAnswer::kUnknownHost;
    case CURLE_COULDNT_CONNECT:
        return HttpNoAnswer::kRefused;
    case CURLE_OPERATION_TIMEDOUT:
        return HttpNoAnswer::kTimedOut;
    default:
        return HttpNoAnswer::kOther;
    }
}

std::string HttpOrigin(const std::string& url) {
    std::unique_ptr<CURLU, UrlDeleter> parsed(curl_url());
    if (!parsed || curl_url_set(parsed.get(), CURLUPART_URL, url.c_str(), 0) != CURLUE_OK) {
        return {};
    }
    // Fetches one part and lowercases it; a missing part gives an empty string.
    auto part = [&](CURLUPart which, unsigned flags) {
        char* text = nullptr;
        std::string value;
        if (curl_url_get(parsed.get(), which, &text, flags) == CURLUE_OK && text) {
            value = text;
        }
        curl_free(text);
        std::transform(value.begin(), value.end(), value.begin(),
                       [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
        return value;
    };
    std::string scheme = part(CURLUPART_SCHEME, 0);
    std::string host = part(CURLUPART_HOST, 0);
    std::string port = part(CURLUPART_PORT, CURLU_DEFAULT_PORT);
    if ((scheme != "http" && scheme != "https") || host.empty() || port.empty()) {
        return {};
    }
    return scheme + "://" + host + ":" + port;
}

} // namespace qm
