#pragma once

#include "netservices/http_request.h"

#include <cstddef>
#include <string>

// Reads one request from received bytes, in whatever pieces they arrive: the request line,
// header lines (CR LF or bare LF) and a body of "Content-Length" bytes. Every size has a limit, so
// no client can make the server hold more than a few kilobytes for it.
class CRequestParser {
public:
    enum class State { RequestLine, Headers, Body, Complete, Failed };

    static constexpr size_t kMaxLineLength = 8 * 1024;
    static constexpr int kMaxHeaders = 64;
    static constexpr long kMaxBodyLength = 64 * 1024;

    explicit CRequestParser(CRequest& request) : m_request(request) {}

    // Returns the state after the bytes; bytes after a complete or failed request are ignored.
    State Feed(const char* data, size_t size);

    State GetState() const { return m_state; }

    // The status to answer a failed request with.
    int GetErrorStatus() const { return m_errorStatus; }

private:
    void ProcessLine();
    void ProcessRequestLine();
    void ProcessHeaderLine();
    void CheckContentLength();
    void Fail(int status);

    CRequest& m_request;
    State m_state = State::RequestLine;
    std::string m_line;
    int m_headerCount = 0;
    int m_errorStatus = 0;
};
