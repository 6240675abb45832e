/*
 * Holds a message's sender, subject, three recipient lists and text, and renders them into an SMTP
 * header and body. Prepare runs ClearHeader, BuildHeader, EndHeader and PrepareBody in that order
 * and stops at the first FALSE. Since these steps are virtual, derived messages extend the header
 * or rewrite the body. The header is built from CR LF-terminated lines followed by one empty line.
 * Bcc recipients are kept for the envelope but never written into the header.
 */
#include "netservices/outgoing_mail.h"

#include "netservices/mail_header_text.h"

namespace {

constexpr int kDefaultLineLength = 76;
constexpr char kMailerName[] = "Quillmere Mail";

// The list number indexes m_recipients directly, so every public entry point checks it against the
// range kMailTo..kMailBcc first.
bool IsList(int list) {
    return list >= kMailTo && list <= kMailBcc;
}

} // namespace

COutgoingMail::COutgoingMail() : m_mailerName(kMailerName), m_lineLength(kDefaultLineLength) {}

BOOL COutgoingMail::AddRecipient(const std::string& address, const std::string& name, int list) {
    if (!IsList(list)) {
        return FALSE;
    }
    m_recipients[list].push_back({address, name});
    return TRUE;
}

BOOL COutgoingMail::GetRecipient(int index, std::string& address, std::string& name,
                                 int list) const {
    if (!IsList(list) || index < 0 || static_cast<size_t>(index) >= m_recipients[list].size()) {
        return FALSE;
    }
    address = m_recipients[list][index].address;
    name = m_recipients[list][index].name;
    return TRUE;
}

int COutgoingMail::GetRecipientCount(int list) const {
    return IsList(list) ? static_cast<int>(m_recipients[list].size()) : 0;
}

// Pieces are not trimmed. For example, "a@x; Bob <b@y>" adds address "a@x" with an empty name,
// then address "b@y" with name " Bob ".
BOOL COutgoingMail::AddRecipients(const std::string& text, int list) {
    size_t start = 0;
    while (start <= text.size()) {
        size_t end = text.find(';', start);
        if (end == std::string::npos) {
            end = text.size();
        }
        std::string piece = text.substr(start, end - start);
        size_t open = piece.find('<');
        if (open == std::string::npos) {
            AddRecipient(piece, "", list);
        } else {
            size_t close = piece.find('>', open);
            if (close == std::string::npos) {
                return FALSE;
            }
            // Anything after the ">" in a piece is ignored.
            AddRecipient(piece.substr(open + 1, close - open - 1), piece.substr(0, open), list);
        }
        start = end + 1;
    }
    return TRUE;
}

BOOL COutgoingMail::Prepare() {
    return ClearHeader() && BuildHeader() && EndHeader() && PrepareBody();
}

// Each entry is written as name followed directly by "<address>", joined by commas. An empty list
// still yields the bare field name, e.g. "To: ".
std::string COutgoingMail::RecipientLine(const char* field, int list) const {
    std::string line = field;
    for (size_t i = 0; i < m_recipients[list].size(); ++i) {
        if (i > 0) {
            line += ",";
        }
        line += m_recipients[list][i].name + "<" + m_recipients[list][i].address + ">";
    }
    return SanitizeHeaderValue(line);
}

BOOL COutgoingMail::BuildHeader() {
    // The date is taken when the header is built, so GetDate reflects the last Prepare.
    m_date = std::time(nullptr);
    // Without a sender the mail system that takes the message puts in the user's address.
    if (!m_sender.empty() && !AddHeaderLine("From: " + SanitizeHeaderValue(m_sender))) {
        return FALSE;
    }
    // Only To and Cc go into the header; the Bcc list is used solely for the RCPT commands.
    return AddHeaderLine(RecipientLine("To: ", kMailTo)) &&
           AddHeaderLine(RecipientLine("Cc: ", kMailCc)) &&
           AddHeaderLine("Date: " + FormatMailDate(m_date)) &&
           AddHeaderLine("Subject: " + EncodeHeaderText(m_subject)) &&
           AddHeaderLine("X-Mailer: " + m_mailerName);
}

BOOL COutgoingMail::PrepareBody() {
    EndBodyLine();
    return TRUE;
}

BOOL COutgoingMail::EndHeader() {
    m_header += "\r\n";
    return TRUE;
}

BOOL COutgoingMail::ClearHeader() {
    m_header.clear();
    return TRUE;
}

BOOL COutgoingMail::AddHeaderLine(const std::string& line) {
    m_header += line + "\r\n";
    return TRUE;
}

void COutgoingMail::EndBodyLine() {
    // A body shorter than two bytes, including an empty one, always gets CR LF appended.
    if (m_body.size() < 2 || m_body.compare(m_body.size() - 2, 2, "\r\n") != 0) {
        m_body += "\r\n";
    }
}
