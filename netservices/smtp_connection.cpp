/*
 * Runs the client side of an SMTP dialogue over a CSmtpChannel. Connect waits for the 220
 * greeting, sends EHLO (falling back to HELO), switches to TLS when the server offers STARTTLS,
 * and logs in with AUTH LOGIN when both credentials are given. SendMail prepares the message and
 * sends MAIL, RCPT and DATA; Disconnect sends QUIT. Transport failures close the channel and clear
 * m_connected through Fail. A reply with the wrong code only records its code and text in
 * m_lastErrorText. m_connected gates SendMail and TransmitMessage.
 */
#include "netservices/smtp_connection.h"

#include "netservices/base64_codec.h"
#include "netservices/mail_header_text.h"
#include "platform/string_ids.h"
#include "platform/string_table.h"

#include <cctype>
#include <strings.h>
#include <unistd.h>

namespace {

using namespace std::chrono_literals;

constexpr auto kConnectTimeout = 30s;
constexpr auto kReplyTimeout = 60s;
// The server may check the whole message (virus and spam filters) before it answers.
constexpr auto kDataReplyTimeout = 10min;

constexpr size_t kMaxReplyLine = 1024;
// A reply of more lines than this is not from an SMTP server.
constexpr int kMaxReplyLines = 100;
constexpr size_t kHostNameSize = 80;

// Pairs the reply code expected for a dialogue step with the string id reported when another code
// arrives.
struct ExpectedReply {
    int code;
    UINT errorText;
};

// Indexed by CSmtpConnection::ReplyIndex.
constexpr ExpectedReply kReplies[] = {
    {250, 2950}, {220, 2951}, {354, 2952}, {221, 2953}, {334, 2954}, {235, 2955},
};

// Returns 0 unless the line starts with three digits, and 0 matches no expected code. For example,
// "250-SIZE" gives 250.
int ReplyCode(const std::string& line) {
    if (line.size() < 3 || !std::isdigit(static_cast<unsigned char>(line[0])) ||
        !std::isdigit(static_cast<unsigned char>(line[1])) ||
        !std::isdigit(static_cast<unsigned char>(line[2]))) {
        return 0;
    }
    return std::stoi(line.substr(0, 3));
}

std::string LocalHostName() {
    char name[kHostNameSize] = {};
    // The buffer is zeroed and one byte is held back, so a truncated name still ends in a zero. An
    // empty name falls back to "localhost".
    if (::gethostname(name, sizeof name - 1) != 0 || name[0] == '\0') {
        return "localhost";
    }
    return name;
}

} // namespace

CSmtpConnection::CSmtpConnection(const std::string& serverName, int port)
    : m_lastErrorText("OK"), m_port(port), m_serverName(serverName),
      m_connectTimeout(kConnectTimeout), m_replyTimeout(kReplyTimeout),
      m_dataReplyTimeout(kDataReplyTimeout) {}

CSmtpConnection::~CSmtpConnection() {
    Disconnect();
}

void CSmtpConnection::SetTimeouts(std::chrono::milliseconds connect,
                                  std::chrono::milliseconds reply,
                                  std::chrono::milliseconds dataReply) {
    m_connectTimeout = connect;
    m_replyTimeout = reply;
    m_dataReplyTimeout = dataReply;
}

// Returns FALSE so callers can write "return Fail();".
BOOL CSmtpConnection::Fail() {
    m_channel.Close();
    m_connected = FALSE;
    return FALSE;
}

// A timeout and any other transport failure get different error texts.
BOOL CSmtpConnection::TransportFailed(CSmtpChannel::Result result) {
    m_lastErrorText = qm::LoadString(result == CSmtpChannel::Result::TimedOut ? IDS_ERROR_TIMEOUT
                                                                              : IDS_ERROR_SOCKET);
    return Fail();
}

BOOL CSmtpConnection::SendCommand(const std::string& command) {
    return SendCommand(command, m_replyTimeout);
}

BOOL CSmtpConnection::SendCommand(const std::string& command, std::chrono::milliseconds within) {
    CSmtpChannel::Result result = m_channel.Send(command, CSmtpChannel::Clock::now() + within);
    return result == CSmtpChannel::Result::Ok ? TRUE : TransportFailed(result);
}

BOOL CSmtpConnection::GetResponse(int index) {
    return GetResponse(index, m_replyTimeout);
}

// One deadline covers the whole reply. Lines with "-" after the code continue it. For example,
// "250-host", "250-STARTTLS", "250 AUTH LOGIN" make three lines with code 250. Past 100 lines the
// code is forced to 0, so the reply fails as a mismatch. m_replyRead stays false only when the
// transport failed, which lets callers tell a refusal from a lost connection.
BOOL CSmtpConnection::GetResponse(int index, std::chrono::milliseconds within) {
    auto deadline = CSmtpChannel::Clock::now() + within;
    m_replyLines.clear();
    m_replyRead = false;
    int code = 0;
    while (true) {
        std::string line;
        CSmtpChannel::Result result = m_channel.ReadLine(line, kMaxReplyLine, deadline);
        if (result != CSmtpChannel::Result::Ok) {
            return TransportFailed(result);
        }
        m_replyLines.push_back(line);
        code = ReplyCode(line);
        bool continues = code != 0 && line.size() > 3 && line[3] == '-';
        if (!continues) {
            break;
        }
        if (static_cast<int>(m_replyLines.size()) >= kMaxReplyLines) {
            code = 0;
            break;
        }
    }
    m_replyRead = true;
    if (code == kReplies[index].code) {
        return TRUE;
    }
    // For example, a 550 reply gives "550:" followed by the step's loaded error text.
    m_lastErrorText = std::to_string(code) + ":" + qm::LoadString(kReplies[index].errorText);
    return FALSE;
}

// Looks at the lines of the last reply, so it must directly follow Greet. The first line, the
// server's greeting, is skipped. The keyword starts after the four characters such as "250-". The
// match ignores case and must end the line or be followed by a space, so "starttls" matches but
// "STARTTLSX" does not.
bool CSmtpConnection::Offers(const std::string& extension) const {
    for (size_t i = 1; i < m_replyLines.size(); ++i) {
        if (m_replyLines[i].size() < 4) {
            continue;
        }
        std::string keyword = m_replyLines[i].substr(4);
        if (strncasecmp(keyword.c_str(), extension.c_str(), extension.size()) == 0 &&
            (keyword.size() == extension.size() || keyword[extension.size()] == ' ')) {
            return true;
        }
    }
    return false;
}

BOOL CSmtpConnection::Greet() {
    std::string host = LocalHostName();
    if (!SendCommand("EHLO " + host + "\r\n")) {
        return FALSE;
    }
    // After a transport failure the channel is already closed and m_replyRead is false, so HELO is
    // not tried.
    if (GetResponse(kOk)) {
        return TRUE;
    }
    // Only a server that answered EHLO with an error gets the old greeting.
    return m_replyRead && SendCommand("HELO " + host + "\r\n") && GetResponse(kOk);
}

BOOL CSmtpConnection::SwitchToTls() {
    // The server must answer STARTTLS with 220 before the handshake starts.
    if (!SendCommand("STARTTLS\r\n") || !GetResponse(kReady)) {
        return FALSE;
    }
    std::string reason;
    CSmtpChannel::Result result =
        m_channel.StartTls(m_serverName, CSmtpChannel::Clock::now() + m_replyTimeout, reason);
    // A timeout closes the channel here. Other TLS failures keep it open, and Connect closes it
    // through Fail.
    if (result == CSmtpChannel::Result::TimedOut) {
        return TransportFailed(result);
    }
    if (result != CSmtpChannel::Result::Ok) {
        m_lastErrorText = qm::FormatString(IDS_ERROR_TLS, reason.c_str());
        return FALSE;
    }
    // The extensions offered in clear may have been forged; ask again under TLS.
    return Greet();
}

// AUTH LOGIN expects 334 for the command and the user name, then 235 after the password. Both
// credentials are sent base64-encoded.
BOOL CSmtpConnection::LogIn(const std::string& userName, const std::string& password) {
    CBase64Codec codec;
    return SendCommand("AUTH LOGIN\r\n") && GetResponse(kAuthStep) &&
           SendCommand(codec.Encode(userName) + "\r\n") && GetResponse(kAuthStep) &&
           SendCommand(codec.Encode(password) + "\r\n") && GetResponse(kAuthDone);
}

BOOL CSmtpConnection::Connect(const std::string& userName, const std::string& password) {
    // An established connection is reused without being checked.
    if (m_connected) {
        return TRUE;
    }
    CSmtpChannel::Result result =
        m_channel.Connect(m_serverName, m_port, CSmtpChannel::Clock::now() + m_connectTimeout);
    if (result != CSmtpChannel::Result::Ok) {
        m_lastErrorText = qm::LoadString(IDS_ERROR_CONNECT);
        return Fail();
    }
    // GetResponse has set its own error text; it is replaced by the more general no-response text.
    if (!GetResponse(kReady)) {
        m_lastErrorText = qm::LoadString(IDS_ERROR_NO_RESPONSE);
        return Fail();
    }
    if (!Greet()) {
        return Fail();
    }
    if (Offers("STARTTLS") && !SwitchToTls()) {
        return Fail();
    }
    // With either credential empty, the session continues unauthenticated.
    if (!userName.empty() && !password.empty() && !LogIn(userName, password)) {
        return Fail();
    }
    m_connected = TRUE;
    return TRUE;
}

BOOL CSmtpConnection::SendMail(COutgoingMail& message) {
    if (!m_connected) {
        m_lastErrorText = qm::LoadString(IDS_ERROR_MUST_BE_CONNECTED);
        return FALSE;
    }
    return PrepareMessage(message) && TransmitMessage(message);
}

BOOL CSmtpConnection::PrepareMessage(COutgoingMail& message) {
    // At least one To recipient is required; Cc or Bcc recipients alone are refused.
    if (message.GetRecipientCount(kMailTo) == 0) {
        m_lastErrorText = qm::LoadString(IDS_ERROR_NO_RECIPIENTS);
        return FALSE;
    }
    return message.Prepare();
}

BOOL CSmtpConnection::TransmitMessage(COutgoingMail& message) {
    if (!m_connected) {
        m_lastErrorText = qm::LoadString(IDS_ERROR_MUST_BE_CONNECTED);
        return FALSE;
    }
    // An empty sender gives "MAIL From: <>".
    if (!SendCommand("MAIL From: <" + SanitizeHeaderValue(message.GetSender()) + ">\r\n") ||
        !GetResponse(kOk)) {
        return FALSE;
    }
    for (int list : {kMailTo, kMailCc, kMailBcc}) {
        for (int i = 0; i < message.GetRecipientCount(list); ++i) {
            std::string address, name;
            message.GetRecipient(i, address, name, list);
            // A refused recipient does not stop the mail to the others.
            if (!SendCommand("RCPT TO: <" + SanitizeHeaderValue(address) + ">\r\n") ||
                (!GetResponse(kOk) && !m_replyRead)) {
                return FALSE;
            }
        }
    }
    if (!SendCommand("DATA\r\n") || !GetResponse(kData)) {
        return FALSE;
    }
    // The header, the dot-stuffed body and the end-of-data line go out as one send. Both that send
    // and the final reply get the long data timeout, because the server may check the whole
    // message first.
    return SendCommand(message.GetHeader() + StuffDots(message.GetBody()) + "\r\n.\r\n",
                       m_dataReplyTimeout) &&
           GetResponse(kOk, m_dataReplyTimeout);
}

BOOL CSmtpConnection::Disconnect() {
    if (!m_connected) {
        return TRUE;
    }
    // Whatever QUIT's reply is, Fail closes the channel afterwards; the result only reports
    // whether the server answered 221.
    BOOL closed = SendCommand("QUIT\r\n") && GetResponse(kClosing);
    Fail();
    return closed;
}

// Doubles every "." that starts a line, including the body's very first byte. For example, ".\r\n"
// becomes "..\r\n", so a line in the text cannot end the data early. A new line is counted from
// each "\n".
std::string CSmtpConnection::StuffDots(const std::string& body) {
    std::string stuffed;
    stuffed.reserve(body.size() + body.size() / 64);
    bool lineStart = true;
    for (char c : body) {
        if (lineStart && c == '.') {
            stuffed += '.';
        }
        stuffed += c;
        lineStart = c == '\n';
    }
    return stuffed;
}
