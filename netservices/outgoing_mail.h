#pragma once

#include "platform/win_types.h"

#include <ctime>
#include <string>
#include <vector>

// The three recipient lists of a message.
constexpr int kMailTo = 0;
constexpr int kMailCc = 1;
constexpr int kMailBcc = 2;

// An outgoing message: sender, subject, recipients and text, turned by Prepare into the header
// and body that a transport sends. Bcc recipients are for the envelope only.
class COutgoingMail {
public:
    COutgoingMail();
    virtual ~COutgoingMail() = default;

    BOOL AddRecipient(const std::string& address, const std::string& name, int list = kMailTo);
    BOOL GetRecipient(int index, std::string& address, std::string& name, int list = kMailTo) const;
    int GetRecipientCount(int list = kMailTo) const;
    // "address; Name <address>; ..." into one list. A piece whose "<" has no ">" after it ends
    // the parsing with FALSE; the pieces before it stay added.
    BOOL AddRecipients(const std::string& text, int list = kMailTo);

    // Builds header and body through the virtual steps, so derived messages supply their own.
    BOOL Prepare();

    void SetLineLength(int length) { m_lineLength = length; }
    int GetLineLength() const { return m_lineLength; }

    void SetSender(const std::string& sender) { m_sender = sender; }
    const std::string& GetSender() const { return m_sender; }
    void SetSubject(const std::string& subject) { m_subject = subject; }
    const std::string& GetSubject() const { return m_subject; }
    // Before Prepare the message text, afterwards the whole body.
    void SetBody(const std::string& body) { m_body = body; }
    const std::string& GetBody() const { return m_body; }
    const std::string& GetHeader() const { return m_header; }
    std::time_t GetDate() const { return m_date; }

protected:
    virtual BOOL BuildHeader();
    virtual BOOL PrepareBody();
    virtual BOOL EndHeader();
    virtual BOOL ClearHeader();
    virtual BOOL AddHeaderLine(const std::string& line);

    // Appends CR LF unless the body already ends with it.
    void EndBodyLine();

    std::string m_sender;
    std::string m_subject;
    std::string m_mailerName;
    std::string m_header;
    std::time_t m_date = 0;
    std::string m_body;
    int m_lineLength;

private:
    struct Recipient {
        std::string address;
        std::string name;
    };
    static constexpr int kListCount = 3;

    std::string RecipientLine(const char* field, int list) const;

    std::vector<Recipient> m_recipients[kListCount];
};
