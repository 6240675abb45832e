#pragma once

#include "netservices/http_request_parser.h"
#include "netservices/http_site.h"

#include <cstddef>
#include <cstdint>
#include <ctime>
#include <string>

// One client connection from its first byte to its last, without the socket: received bytes go
// in, the answer comes out in pieces ready to send. One request per connection, then it closes.
class CHttpConnection {
public:
    // Files are streamed in pieces of this size, read only once the previous one was sent.
    static constexpr size_t kChunkSize = 16 * 1024;

    explicit CHttpConnection(CHttpSite& site);
    virtual ~CHttpConnection();
    CHttpConnection(const CHttpConnection&) = delete;
    CHttpConnection& operator=(const CHttpConnection&) = delete;

    // Parses received bytes; true once the request is complete (or so bad it must be refused).
    bool Receive(const char* data, size_t size);
    bool IsRequestRead() const;
    // The request line and header are in (or the request failed on the way).
    bool HasReadHeader() const;
    bool HasStartedReading() const { return m_startedReading; }

    // Answers the request that was read; clientAddress is the peer's address in dotted form.
    // The answer may wait for a password check: IsWaitingForLogin, then OnAnswerReady.
    void ProcessRequest(const std::string& clientAddress);
    bool IsWaitingForLogin() const { return m_loginCheck != 0; }

    // The site's side of a password check: the check this connection waits for (0: none), and
    // the rest of the request once it is done.
    void SetLoginCheck(std::uint64_t check) { m_loginCheck = check; }
    std::uint64_t GetLoginCheck() const { return m_loginCheck; }
    void ResumeAfterLogin();

    // The bytes waiting to be sent, in the order to send them: what is in the buffer (the
    // header, a piece of a file), then a body kept in memory (the live picture) from where it
    // lies, so that a whole answer can go out in one write. 0 when the answer is complete.
    struct COutputPiece {
        const char* data = nullptr;
        size_t size = 0;
    };
    size_t GetOutputPieces(COutputPiece (&pieces)[2]);
    // The first of those pieces; false when the answer is complete.
    bool GetOutput(const char*& data, size_t& size);
    // size bytes of the pieces, from the first on, were sent.
    void OnSent(size_t size);

    CRequest& GetRequest() { return m_request; }
    CHttpSite& GetSite() { return m_site; }

    // Response writers. A request gets exactly one status line: once one is placed, later
    // statuses are ignored.
    void AppendToBuffer(const std::string& text);
    void AppendStringResource(UINT id);
    bool AppendStatus(int status);
    // The status line with the "Server" and "Date" headers, as every answer begins.
    static std::string StatusLines(int status);
    void AppendErrorStatus(int status);
    void AppendHeader(const std::string& name, const std::string& value);
    void AppendNumberHeader(const std::string& name, unsigned long long value);
    // A location of this server gets the argument CarryIntoRedirects gave, if any.
    void Redirect(const std::string& location);
    // The request was let in by the password in its query, as a script that keeps no cookie
    // sends it: a redirect to a page of this server carries argument ("Password=...") on, so
    // that the script lands on the page rather than on the login.
    void CarryIntoRedirects(const std::string& argument) { m_carriedArgument = argument; }
    // A whole answer whose body is text of the given content type, errors that explain
    // themselves included.
    void AppendText(int status, const std::string& type, const std::string& text);
    // A header that goes out right after the status line, whichever status it is.
    void AddResponseHeader(const std::string& name, const std::string& value);
    // 503 for a client the server has no room or no time for: it says so in words, and a
    // program is told when to ask again.
    void AnswerBusy();
    static std::string BusyAnswer();

    // A file made for this answer only; deleted with the connection.
    void SetTemporaryFile(const std::string& path) { m_temporaryFile = path; }

    // The file opened for the answer (empty when none), for those who must check where it lay.
    const std::string& GetOpenedPath() const { return m_openedPath; }

protected:
    // The answer that waited for a password check can now be sent.
    virtual void OnAnswerReady() {}

private:
    void AnswerRequest();
    void UrlToPath();
    bool RedirectToDefault(UINT namesId, const std::string& suffix);
    bool StartResponse();
    void FillBuffer();
    void CloseFile();

    CHttpSite& m_site;
    CRequest m_request;
    CRequestParser m_parser{m_request};
    bool m_startedReading = false;
    std::string m_buffer;
    size_t m_bufferStart = 0;
    std::string m_pendingHeaders;
    CServedTarget m_target;
    bool m_isFolder = false;
    int m_file = -1;
    std::string m_openedPath;
    size_t m_memoryOffset = 0;
    std::string m_temporaryFile;
    std::uint64_t m_loginCheck = 0;
    std::string m_carriedArgument;
};
