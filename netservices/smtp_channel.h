#pragma once

#include <atomic>
#include <chrono>
#include <mutex>
#include <openssl/types.h>
#include <optional>
#include <string>

// The byte stream under an SMTP dialogue: a TCP connection, optionally switched to TLS, on
// which every call waits at most until a deadline. A silent or trickling server therefore
// cannot hold the calling thread beyond it, and a vanished one raises no SIGPIPE.
class CSmtpChannel {
public:
    using Clock = std::chrono::steady_clock;

    CSmtpChannel() = default;
    ~CSmtpChannel();
    CSmtpChannel(const CSmtpChannel&) = delete;
    CSmtpChannel& operator=(const CSmtpChannel&) = delete;

    enum class Result { Ok, Failed, TimedOut };

    // Tries every address of the name in turn until one accepts or the deadline passes.
    Result Connect(const std::string& host, int port, Clock::time_point deadline);
    Result Send(const std::string& data, Clock::time_point deadline);
    // One line without its CR LF. A line longer than maxLength is an error, so an endless line
    // costs no memory.
    Result ReadLine(std::string& line, size_t maxLength, Clock::time_point deadline);
    // TLS with the peer's certificate checked against the system's trust store and the host
    // name (or address) it was reached by. On failure errorText says why.
    Result StartTls(const std::string& host, Clock::time_point deadline, std::string& errorText);
    void Close();
    bool IsOpen() const { return m_socket >= 0; }
    // From any thread: the current wait and every later one fail at once.
    void Cancel();

private:
    Result WaitFor(short events, Clock::time_point deadline);
    Result Fill(Clock::time_point deadline);
    // Runs one TLS call until it neither wants to read nor to write; returns its result.
    template <typename Call> Result RunTls(Call call, int& result, Clock::time_point deadline);

    int m_socket = -1;
    // While connected, an eventfd that a cancel makes readable for good; it goes with the
    // socket, so a closed channel holds no descriptor.
    int m_cancelFd = -1; // changed under m_cancelLock, by the owning thread only
    std::mutex m_cancelLock;
    std::atomic<bool> m_cancelled{false};
    SSL_CTX* m_context = nullptr;
    SSL* m_tls = nullptr;
    std::string m_received; // bytes read beyond the last line handed out
};
