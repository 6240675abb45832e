/*
 * Sends mail through the local submission program instead of a mail API. The constructor looks the
 * program up once, and without one, Send fails at once. Recipients, attachments, subject and note
 * text are only collected until Send. Send then builds a multipart message, converts CR LF to LF
 * and pipes it to the program. TakeError reports the last failure and clears it.
 */
#include "netservices/mapi_mail.h"

#include "netservices/mail_part_handler.h"
#include "netservices/multipart_mail.h"
#include "platform/child_process.h"

namespace {

using namespace std::chrono_literals;

constexpr char kSubmissionProgram[] = "sendmail";
// Where mail systems put their submission program when it is not on PATH.
constexpr const char* kSubmissionFallbacks[] = {"/usr/sbin/sendmail", "/usr/lib/sendmail"};
// A program such as msmtp delivers to the next server before it exits.
constexpr auto kSubmissionTimeout = 10min;

// PATH comes first, then each fallback in order; once one is found the rest are not searched.
std::string FindSubmissionProgram() {
    std::string program = qm::FindProgram(kSubmissionProgram);
    for (const char* fallback : kSubmissionFallbacks) {
        if (program.empty()) {
            program = qm::FindProgram(fallback);
        }
    }
    return program;
}

// The submission program reads a message in the system's own line ends.
std::string WithUnixLineEnds(const std::string& text) {
    std::string unix;
    unix.reserve(text.size());
    for (size_t i = 0; i < text.size(); ++i) {
        // Only a CR directly before LF is dropped; a lone CR passes through.
        if (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n') {
            continue;
        }
        unix += text[i];
    }
    return unix;
}

} // namespace

CMapiMail::CMapiMail() : m_program(FindSubmissionProgram()), m_timeout(kSubmissionTimeout) {
    if (m_program.empty()) {
        m_lastError = kMapiErrorNoMailSystem;
    }
}

BOOL CMapiMail::AddRecipient(const std::string& name) {
    m_recipients.push_back(name);
    return TRUE;
}

BOOL CMapiMail::AddAttachment(const std::string& path, const std::string&) {
    m_attachments.push_back(path);
    return TRUE;
}

int CMapiMail::TakeError() {
    int error = m_lastError;
    m_lastError = 0;
    return error;
}

// The flags are ignored. With no program the error code is the one the constructor set, unless
// TakeError has already cleared it.
BOOL CMapiMail::Send(DWORD) {
    if (m_program.empty()) {
        return FALSE;
    }
    CMultipartMail mail;
    mail.SetSubject(m_subject);
    mail.SetBody(m_noteText);
    for (const std::string& recipient : m_recipients) {
        mail.AddRecipients(recipient, kMailTo);
    }
    for (const std::string& path : m_attachments) {
        // Each attachment becomes a file part without parameters; unreadable files are left out by
        // the part handler.
        mail.AddPart(path, kMailPartFile, "");
    }
    mail.Prepare();
    qm::ChildOutcome outcome = qm::RunChildProcess(
        {m_program, "-t", "-i"}, WithUnixLineEnds(mail.GetHeader() + mail.GetBody()), m_timeout);
    // A zero exit alone is not enough: the program must also have taken the whole message.
    if (!outcome.ExitedWith(0) || !outcome.inputComplete) {
        m_lastError = kMapiErrorSendFailed;
        return FALSE;
    }
    return TRUE;
}
