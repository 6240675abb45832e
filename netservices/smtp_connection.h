#pragma once

#include "netservices/outgoing_mail.h"
#include "netservices/smtp_channel.h"

#include <chrono>
#include <string>
#include <vector>

// Sends one message at a time to an SMTP server on the calling thread. Every wait has a
// deadline, so a server that stops answering costs at most those and never the mail thread.
class CSmtpConnection {
public:
    CSmtpConnection(const std::string& serverName, int port);
    virtual ~CSmtpConnection();
    CSmtpConnection(const CSmtpConnection&) = delete;
    CSmtpConnection& operator=(const CSmtpConnection&) = delete;

    // Greets the server (switching to TLS when it offers STARTTLS) and logs in with AUTH LOGIN
    // when both user name and password are given. TRUE at once when already connected.
    BOOL Connect(const std::string& userName, const std::string& password);
    BOOL SendMail(COutgoingMail& message);
    BOOL Disconnect();
    // From any thread: the wait under way and every later one fail at once.
    void Cancel() { m_channel.Cancel(); }

    virtual BOOL PrepareMessage(COutgoingMail& message);
    virtual BOOL TransmitMessage(COutgoingMail& message);

    const std::string& GetLastErrorText() const { return m_lastErrorText; }
    const std::string& GetServerName() const { return m_serverName; }
    int GetPort() const { return m_port; }

    // A second "." before every line of the body that starts with one.
    static std::string StuffDots(const std::string& body);

    // Tests shorten the waits.
    void SetTimeouts(std::chrono::milliseconds connect, std::chrono::milliseconds reply,
                     std::chrono::milliseconds dataReply);

private:
    enum ReplyIndex { kOk, kReady, kData, kClosing, kAuthStep, kAuthDone };

    BOOL Greet();
    BOOL SwitchToTls();
    BOOL LogIn(const std::string& userName, const std::string& password);
    BOOL SendCommand(const std::string& command);
    BOOL SendCommand(const std::string& command, std::chrono::milliseconds within);
    BOOL GetResponse(int index);
    BOOL GetResponse(int index, std::chrono::milliseconds within);
    bool Offers(const std::string& extension) const;
    // A broken or silent connection is of no further use: it is closed at once.
    BOOL TransportFailed(CSmtpChannel::Result result);
    BOOL Fail();

    std::string m_lastErrorText;
    BOOL m_connected = FALSE;
    int m_port;
    std::string m_serverName;
    CSmtpChannel m_channel;
    std::vector<std::string> m_replyLines; // of the last reply
    bool m_replyRead = false;              // the last GetResponse got a reply at all
    std::chrono::milliseconds m_connectTimeout;
    std::chrono::milliseconds m_replyTimeout;
    std::chrono::milliseconds m_dataReplyTimeout;
};
