#pragma once

#include "platform/win_types.h"

#include <chrono>
#include <string>
#include <vector>

// The error codes of TakeError, string-table ids.
constexpr int kMapiErrorNoMailSystem = 61840;
constexpr int kMapiErrorSendFailed = 61842;

// Mail handed to the computer's own mail system: the message goes to its submission program
// ("sendmail -t -i", as postfix, exim or msmtp install it), which takes the recipients from
// the header and adds the user's own sender address.
class CMapiMail {
public:
    // Finds the submission program: on PATH, else in /usr/sbin or /usr/lib. Without one the
    // error code is kMapiErrorNoMailSystem and Send fails.
    CMapiMail();

    // A recipient the mail system resolves: a user name, an address, or "Name <address>".
    BOOL AddRecipient(const std::string& name);
    // The display name is the file's own name; a different one is not supported.
    BOOL AddAttachment(const std::string& path, const std::string& displayName = {});
    void SetSubject(const std::string& subject) { m_subject = subject; }
    void SetNoteText(const std::string& text) { m_noteText = text; }

    // Builds the message and feeds it to the program. FALSE with kMapiErrorSendFailed unless
    // the program took all of it and exited with status 0 within the time-out.
    BOOL Send(DWORD flags = 0);
    // The error code, reset to 0.
    int TakeError();

    // Tests shorten the wait for a hung program.
    void SetTimeout(std::chrono::milliseconds timeout) { m_timeout = timeout; }

private:
    std::string m_program;
    int m_lastError = 0;
    std::string m_subject;
    std::string m_noteText;
    std::vector<std::string> m_recipients;
    std::vector<std::string> m_attachments;
    std::chrono::milliseconds m_timeout;
};
