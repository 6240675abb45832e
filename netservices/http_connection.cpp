/*
 * Turns one client's received bytes into one answer without touching the socket. Receive feeds the
 * request parser; ProcessRequest lets the site check the login, then AnswerRequest dispatches on
 * the method, UrlToPath maps the URL to a target (an in-memory body, a file named by the site, or
 * a path resolved inside the site root or a camera folder) and StartResponse writes the header
 * into m_buffer and opens the file. The caller then loops GetOutputPieces and OnSent: the buffer
 * goes first, then any memory body, and the buffer is refilled from the file only after it has
 * been sent in full. AppendStatus accepts one status per request, and headers from
 * AddResponseHeader must be added before that status is placed.
 */
#include "netservices/http_connection.h"

#include "netservices/http_content_type.h"
#include "netservices/http_date.h"
#include "netservices/http_listing.h"
#include "netservices/http_path.h"
#include "netservices/http_status.h"
#include "platform/ascii_case.h"
#include "platform/string_ids.h"
#include "platform/string_table.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

constexpr const char* kHtmlType = "text/html; charset=utf-8";
constexpr const char* kPlainTextType = "text/plain; charset=utf-8";
// What a client turned away because the server is busy is told to wait before asking again.
constexpr const char* kBusyRetryAfterSeconds = "1";

bool StartsWithNoCase(const std::string& text, const std::string& prefix) {
    return text.size() >= prefix.size() &&
           qm::EqualsNoCase(std::string_view(text).substr(0, prefix.size()), prefix);
}

// Everything after the last "/", or the whole path when there is none; "a/b/" gives "".
std::string LastPart(const std::string& path) {
    size_t slash = path.find_last_of('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

// Every body is declared: a name without a known extension is bytes to be saved.
std::string ContentTypeOf(const std::string& name) {
    std::string type = GetContentType(name);
    return type.empty() ? "application/octet-stream" : type;
}

} // namespace

CHttpConnection::CHttpConnection(CHttpSite& site) : m_site(site) {}

// A password check that is still pending is withdrawn from the site first; the temporary file is
// deleted only after the open file is closed.
CHttpConnection::~CHttpConnection() {
    if (m_loginCheck != 0) {
        m_site.ForgetLogin(*this);
    }
    CloseFile();
    if (!m_temporaryFile.empty()) {
        unlink(m_temporaryFile.c_str());
    }
}

bool CHttpConnection::Receive(const char* data, size_t size) {
    // Sticky: once any byte has arrived this stays true, even if later calls bring zero bytes.
    m_startedReading = m_startedReading || size > 0;
    m_parser.Feed(data, size);
    return IsRequestRead();
}

bool CHttpConnection::IsRequestRead() const {
    // Failed counts as read, so a malformed request is answered with the parser's error status
    // instead of being waited on.
    auto state = m_parser.GetState();
    return state == CRequestParser::State::Complete || state == CRequestParser::State::Failed;
}

bool CHttpConnection::HasReadHeader() const {
    auto state = m_parser.GetState();
    // True in every state after the header, Complete and Failed included.
    return state != CRequestParser::State::RequestLine && state != CRequestParser::State::Headers;
}

void CHttpConnection::ProcessRequest(const std::string& clientAddress) {
    m_request.m_clientAddress = clientAddress;
    m_request.m_time = std::time(nullptr);
    // A request the parser refused gets its error status and the blank line, and nothing else.
    if (m_parser.GetState() == CRequestParser::State::Failed) {
        AppendErrorStatus(m_parser.GetErrorStatus());
        return;
    }
    // Any other login result answers nothing here; ResumeAfterLogin finishes the request once the
    // check is done.
    if (m_site.CheckLogin(*this) == CHttpSite::Login::Decided) {
        AnswerRequest();
    }
}

void CHttpConnection::ResumeAfterLogin() {
    AnswerRequest();
    OnAnswerReady();
}

void CHttpConnection::AnswerRequest() {
    // A status already placed means the answer is settled; nothing more is written.
    if (m_request.m_status != 0) {
        return;
    }
    // GET and HEAD are taken only without a body, POST only with one; anything else gets 501.
    const bool hasBody = m_request.m_expectedBodyLength > 0;
    if (!hasBody && qm::EqualsNoCase(m_request.m_method, "GET")) {
        UrlToPath();
        if (m_request.m_status == 0) {
            // HandleQuery may answer by itself, by placing a status, and then no file answer
            // follows.
            m_site.HandleQuery(*this);
        }
        // StartResponse is true only when a body follows, from memory or a file; the first file
        // chunk is read at once.
        if (m_request.m_status == 0 && StartResponse()) {
            FillBuffer();
        }
    } else if (!hasBody && qm::EqualsNoCase(m_request.m_method, "HEAD")) {
        // Asks what GET would answer, without doing what GET's query would (the switch).
        UrlToPath();
        if (m_request.m_status == 0) {
            StartResponse();
        }
        // The header alone, also of an answer that explains itself in a body.
        CloseFile();
        // Dropping the memory body and the file leaves only the buffer, which is then cut right
        // after the blank line that ends the header, so the bodies of listings and error texts are
        // not sent either.
        m_target.memoryBody.reset();
        size_t headerEnd = m_buffer.find("\r\n\r\n");
        if (headerEnd != std::string::npos) {
            m_buffer.resize(headerEnd + 4);
        }
    } else if (hasBody && qm::EqualsNoCase(m_request.m_method, "POST")) {
        m_request.m_hasArguments = TRUE;
        // The URL is still mapped, so a redirect or a not-found it places is the answer; the 501
        // then adds nothing, since the first status counts.
        UrlToPath();
        AppendErrorStatus(kHttpNotImplemented);
    } else {
        AppendErrorStatus(kHttpNotImplemented);
    }
}

void CHttpConnection::UrlToPath() {
    const std::string& url = m_request.m_url;
    // URLs shorter than 3 characters ("", "/", "/x") may be sent to the index by the site; when it
    // does, nothing is mapped.
    if (url.size() < 3 && m_site.RedirectToIndex(*this)) {
        return;
    }
    // The target is reset, then the site may change its base, relative path, prefix and camera, or
    // answer with a status or an in-memory body.
    m_target = CServedTarget();
    m_target.base = m_site.GetRoot();
    m_target.relative = url;
    m_target.urlPrefix = "/";
    m_target.typeName = LastPart(url);
    m_site.MapUrlToFile(m_target, *this);
    if (m_request.m_status != 0 || m_target.memoryBody) {
        return;
    }
    // A file the site names itself is served as it is, without being resolved inside the base
    // folder.
    if (!m_target.ownFile.empty()) {
        m_request.m_filePath = m_target.ownFile;
        return;
    }
    // An image folder is never read for a name: the camera writes its names in one spelling.
    CResolvedPath resolved = ResolveInside(m_target.base, m_target.relative, !m_target.camera);
    // Only files in a camera folder are checked against the camera's list; its subfolders pass.
    if (resolved.status == 0 && m_target.camera && !resolved.isFolder &&
        !m_target.camera->IsServableName(LastPart(resolved.path))) {
        resolved.status = kHttpNotFound;
    }
    // Camera page templates are served only as built for a camera, never with their raw tags.
    if (resolved.status == 0 && !m_target.camera && m_site.IsTemplatePath(resolved.relative)) {
        resolved.status = kHttpNotFound;
    }
    if (resolved.status != 0) {
        AppendErrorStatus(resolved.status);
        return;
    }
    m_request.m_filePath = resolved.path;
    m_isFolder = resolved.isFolder;
    m_target.typeName = LastPart(resolved.path);
    // A folder first tries a default document, then a default program (redirected with a trailing
    // "?"), then the site's index redirect; each of these places its own redirect. Only when none
    // applies and the URL lacks a trailing "/" is the client sent to the same folder with one.
    if (m_isFolder && !RedirectToDefault(IDS_DEFAULT_DOCUMENTS, "") &&
        !RedirectToDefault(IDS_DEFAULT_PROGRAMS, "?") && !m_site.RedirectToIndex(*this) &&
        (url.empty() || url.back() != '/')) {
        // A listing's links are relative to its URL, which must then end in "/".
        CResolvedPath base = ResolveInside(m_target.base, "");
        std::string folderUrl = PathToUrl(base.path, m_target.urlPrefix, resolved.path);
        Redirect(folderUrl.back() == '/' ? folderUrl : folderUrl + "/");
    }
}

bool CHttpConnection::RedirectToDefault(UINT namesId, const std::string& suffix) {
    // The string holds candidate names, one per line; the first that exists in the requested
    // folder as a non-folder, and that a camera folder may serve, is the one redirected to.
    std::string names = qm::LoadString(namesId);
    for (size_t start = 0; start < names.size();) {
        size_t end = names.find('\n', start);
        if (end == std::string::npos) {
            end = names.size();
        }
        std::string name = names.substr(start, end - start);
        // start moves past the newline; after the last name it passes the end and the loop stops,
        // so "index.html\nindex.htm" gives those two names.
        start = end + 1;
        std::string path = m_request.m_filePath + "/" + name;
        struct stat info;
        // Two newlines in a row give an empty name, which is skipped.
        if (name.empty() || stat(path.c_str(), &info) != 0 || S_ISDIR(info.st_mode) ||
            (m_target.camera && !m_target.camera->IsServableName(name))) {
            continue;
        }
        CResolvedPath base = ResolveInside(m_target.base, "");
        Redirect(PathToUrl(base.path, m_target.urlPrefix, path) + suffix);
        return true;
    }
    return false;
}

bool CHttpConnection::StartResponse() {
    // Only the header goes into the buffer; GetOutputPieces sends the body from memory after it.
    if (m_target.memoryBody) {
        AppendStatus(kHttpOk);
        AppendHeader("Content-type", ContentTypeOf(m_target.typeName));
        AppendNumberHeader("Content-length", m_target.memoryBody->size());
        AppendToBuffer("\r\n");
        return true;
    }
    if (m_isFolder) {
        if (!m_site.GetSettings().allowListing) {
            AppendErrorStatus(kHttpForbidden);
            return false;
        }
        CHttpCamera* camera = m_target.camera;
        // The whole listing answer is in the buffer, so false: there is no file to read.
        AppendText(kHttpOk, kHtmlType,
                   BuildListing(m_request.m_filePath, m_request.m_url, m_site.GetAddress(),
                                m_site.HasIcons(), [camera](const CListingEntry& entry) {
                                    // In a camera folder the listing shows subfolders and only the
                                    // names the camera may serve.
                                    return !camera || entry.isFolder ||
                                           camera->IsServableName(entry.name);
                                }));
        return false;
    }
    // O_NOFOLLOW makes open fail when the last part of the path is a symbolic link; that, any
    // other open failure and anything but a regular file are answered 503.
    m_file = open(m_request.m_filePath.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
    struct stat info;
    if (m_file < 0 || fstat(m_file, &info) != 0 || !S_ISREG(info.st_mode)) {
        CloseFile();
        AppendErrorStatus(kHttpUnavailable);
        return false;
    }
    // Recorded only for a regular file that was opened.
    m_openedPath = m_request.m_filePath;
    posix_fadvise(m_file, 0, 0, POSIX_FADV_SEQUENTIAL);
    std::time_t since = 0;
    std::string ifModifiedSince = m_request.GetHeader("If-Modified-Since");
    // An unparsable date is ignored and the file is sent in full; a file written at second 100
    // asked about "since 100" gets 304 with no body.
    if (!ifModifiedSince.empty() && ParseHttpDate(ifModifiedSince, since) &&
        !IsModifiedSince(info.st_mtime, since)) {
        CloseFile();
        AppendStatus(kHttpNotModified);
        AppendToBuffer("\r\n");
        return false;
    }
    AppendStatus(kHttpOk);
    AppendHeader("Content-type", ContentTypeOf(m_target.typeName));
    AppendNumberHeader("Content-length", static_cast<unsigned long long>(info.st_size));
    if (!StartsWithNoCase(m_request.m_url, "/Doc$")) {
        AppendHeader("Last-Modified", FormatHttpDate(info.st_mtime));
    }
    AppendToBuffer("\r\n");
    return true;
}

void CHttpConnection::FillBuffer() {
    // A body in memory is sent from where it lies (GetOutputPieces), not through the buffer.
    if (m_target.memoryBody || m_file < 0) {
        return;
    }
    // The chunk is appended after the unsent part of the buffer (the header, on the first call): a
    // 40-byte header and a full read give 16424 bytes.
    size_t old = m_buffer.size();
    m_buffer.resize(old + kChunkSize);
    ssize_t got = read(m_file, m_buffer.data() + old, kChunkSize);
    // A read error (-1) counts as 0 bytes; it and the end of the file close the file, which ends
    // the body.
    m_buffer.resize(old + static_cast<size_t>(std::max<ssize_t>(got, 0)));
    if (got <= 0) {
        CloseFile();
    }
}

size_t CHttpConnection::GetOutputPieces(COutputPiece (&pieces)[2]) {
    // The buffer is cleared and refilled only once all of it was sent, so it holds at most one
    // file chunk beyond the header.
    if (m_bufferStart == m_buffer.size()) {
        m_buffer.clear();
        m_bufferStart = 0;
        FillBuffer();
    }
    size_t count = 0;
    if (m_bufferStart < m_buffer.size()) {
        pieces[count++] = {m_buffer.data() + m_bufferStart, m_buffer.size() - m_bufferStart};
    }
    if (m_target.memoryBody && m_memoryOffset < m_target.memoryBody->size()) {
        pieces[count++] = {reinterpret_cast<const char*>(m_target.memoryBody->data()) +
                               m_memoryOffset,
                           m_target.memoryBody->size() - m_memoryOffset};
    }
    return count;
}

bool CHttpConnection::GetOutput(const char*& data, size_t& size) {
    COutputPiece pieces[2];
    if (GetOutputPieces(pieces) == 0) {
        return false;
    }
    data = pieces[0].data;
    size = pieces[0].size;
    return true;
}

void CHttpConnection::OnSent(size_t size) {
    m_request.m_bytesSent += size;
    // size is counted first against the unsent part of the buffer, the rest against the memory
    // body: with 100 bytes left in the buffer and 5000 sent, the buffer is done and m_memoryOffset
    // grows by 4900.
    const size_t fromBuffer = std::min(m_buffer.size() - m_bufferStart, size);
    m_bufferStart += fromBuffer;
    if (m_target.memoryBody) {
        m_memoryOffset = std::min(m_target.memoryBody->size(), m_memoryOffset + size - fromBuffer);
        // A body sent in full is released, so GetOutputPieces returns 0 and the answer counts as
        // complete.
        if (m_memoryOffset == m_target.memoryBody->size()) {
            m_target.memoryBody.reset();
        }
    }
}

void CHttpConnection::CloseFile() {
    if (m_file >= 0) {
        close(m_file);
        m_file = -1;
    }
}

void CHttpConnection::AppendToBuffer(const std::string& text) {
    m_buffer += text;
}

void CHttpConnection::AppendStringResource(UINT id) {
    AppendToBuffer(qm::LoadString(id));
}

bool CHttpConnection::AppendStatus(int status) {
    // Only the first status is kept; a later call returns false, so its caller adds no headers of
    // its own to an answer already placed.
    if (m_request.m_status != 0) {
        return false;
    }
    m_request.m_status = status;
    AppendToBuffer(StatusLines(status));
    // Headers from AddResponseHeader go right after the status lines and are lost if added after
    // the status.
    AppendToBuffer(m_pendingHeaders);
    return true;
}

std::string CHttpConnection::StatusLines(int status) {
    // Without its text (a missing string table) the line still carries the code.
    std::string text = qm::LoadString(static_cast<UINT>(status));
    // The status code is also the string id of its line's text.
    std::string lines = "HTTP/1.0 " + (text.empty() ? std::to_string(status) + " " : text) + "\r\n";
    // With an empty server string the "Server" header is left out.
    std::string server = qm::LoadString(IDS_SERVER_TOKEN);
    if (!server.empty()) {
        lines += "Server: " + server + "\r\n";
    }
    return lines + "Date: " + FormatHttpDate(std::time(nullptr)) + "\r\n";
}

void CHttpConnection::AppendErrorStatus(int status) {
    // The blank line that ends the header is added only when this status was the one placed.
    if (AppendStatus(status)) {
        AppendToBuffer("\r\n");
    }
}

void CHttpConnection::AppendHeader(const std::string& name, const std::string& value) {
    AppendToBuffer(name + ": " + value + "\r\n");
}

void CHttpConnection::AppendNumberHeader(const std::string& name, unsigned long long value) {
    AppendHeader(name, std::to_string(value));
}

void CHttpConnection::AppendText(int status, const std::string& type, const std::string& text) {
    if (AppendStatus(status)) {
        AppendHeader("Content-type", type);
        // The length is the text's size in bytes, not in characters.
        AppendNumberHeader("Content-length", text.size());
        AppendToBuffer("\r\n");
        AppendToBuffer(text);
    }
}

void CHttpConnection::Redirect(const std::string& location) {
    if (!AppendStatus(kHttpRedirect)) {
        return;
    }
    // The password goes only to a path of this server, never to another host.
    const bool ownPath = location.size() > 0 && location[0] == '/' &&
                         (location.size() == 1 || (location[1] != '/' && location[1] != '\\'));
    if (m_carriedArgument.empty() || !ownPath) {
        AppendHeader("Location", location);
    } else {
        const size_t query = location.find('?');
        // "/p" gives "/p?arg", "/p?" gives "/p?arg" and "/p?a=1" gives "/p?a=1&arg".
        const char* joint = query == std::string::npos     ? "?"
                            : query + 1 == location.size() ? ""
                                                           : "&";
        AppendHeader("Location", location + joint + m_carriedArgument);
    }
    AppendToBuffer("\r\n");
}

void CHttpConnection::AnswerBusy() {
    // The busy answer sets the status directly, without AppendStatus, so pending headers are not
    // added; it is written only when nothing was answered yet.
    if (m_request.m_status == 0) {
        m_request.m_status = kHttpUnavailable;
        AppendToBuffer(BusyAnswer());
    }
}

std::string CHttpConnection::BusyAnswer() {
    const std::string text = qm::LoadString(IDS_HTTP_LOGIN_BUSY);
    // Content-length is the byte size of the text, which may be empty.
    return StatusLines(kHttpUnavailable) + "Retry-After: " + kBusyRetryAfterSeconds +
           "\r\nContent-type: " + kPlainTextType +
           "\r\nContent-length: " + std::to_string(text.size()) + "\r\n\r\n" + text;
}

void CHttpConnection::AddResponseHeader(const std::string& name, const std::string& value) {
    // Kept until AppendStatus copies it behind the status lines.
    m_pendingHeaders += name + ": " + value + "\r\n";
}
