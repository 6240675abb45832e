/*
 * Builds a "multipart/mixed" MIME message on top of COutgoingMail. AddPart collects the parts,
 * putting a text part in front. The constructor registers the text and attachment handlers with
 * the process-wide registry once per process. When Prepare reaches PrepareBody, the plain message
 * text is turned into a leading text part. m_body is then rewritten as preamble,
 * boundary-separated parts and closing boundary. Each part is rendered by the handler the registry
 * finds for its type id.
 */
#include "netservices/multipart_mail.h"

#include "netservices/mail_part_registry.h"
#include "netservices/mime_attachment.h"
#include "netservices/mime_text_part.h"

#include <memory>
#include <mutex>

namespace {

constexpr char kPreamble[] = "This is a multi-part message in MIME format.";
constexpr char kBoundary[] = "QLM_MAIL_PaRt_BoUnDaRy_05151998";
constexpr char kContentType[] = "multipart/mixed";
constexpr int kTextLineLength = 76;

// Strips only spaces, not tabs or line ends. For example, "  a b " becomes "a b", and a string of
// nothing but spaces becomes empty.
std::string TrimBlanks(const std::string& text) {
    size_t first = text.find_first_not_of(' ');
    if (first == std::string::npos) {
        return {};
    }
    // find_last_not_of cannot miss here, because a non-blank was already found at first.
    return text.substr(first, text.find_last_not_of(' ') - first + 1);
}

} // namespace

CMultipartMail::CMultipartMail()
    : m_preamble(kPreamble), m_boundary(kBoundary), m_contentType(kContentType) {
    // call_once keeps the registry from getting the handlers twice when several messages are
    // built, even from concurrent threads.
    static std::once_flag registered;
    std::call_once(registered, [] {
        CMailPartRegistry& registry = CMailPartRegistry::Instance();
        registry.Register(std::make_unique<CMimeTextPart>(kTextLineLength));
        registry.Register(std::make_unique<CMimeAttachment>());
    });
}

BOOL CMultipartMail::AddPart(const std::string& content, int typeId,
                             const std::string& parameters) {
    Part part{typeId, parameters, TrimBlanks(content)};
    if (typeId == kMailPartText) {
        // Each new text part goes to the very front, so of two text parts the one added later
        // comes first.
        m_parts.insert(m_parts.begin(), std::move(part));
    } else {
        m_parts.push_back(std::move(part));
    }
    return TRUE;
}

BOOL CMultipartMail::BuildHeader() {
    return COutgoingMail::BuildHeader() && AddHeaderLine("MIME-Version: 1.0") &&
           AddHeaderLine("Content-Type: " + m_contentType + "; boundary=" + m_boundary);
}

BOOL CMultipartMail::PrepareBody() {
    // The text given through SetBody becomes the first part, so m_body can be reused for the whole
    // MIME body. An empty text adds no part.
    if (!m_body.empty()) {
        AddPart(m_body, kMailPartText, "");
    }
    m_body = m_preamble + "\r\n\r\n";
    if (!AppendParts()) {
        return FALSE;
    }
    AppendClosingBoundary();
    return COutgoingMail::PrepareBody();
}

BOOL CMultipartMail::AppendParts() {
    CMailPartRegistry& registry = CMailPartRegistry::Instance();
    for (const Part& part : m_parts) {
        // A type id without a registered handler is dropped: neither a boundary nor content is
        // written for it.
        CMailPartHandler* handler = registry.Find(part.typeId);
        if (!handler) {
            continue;
        }
        AppendBoundary();
        handler->AppendPart(part.content, part.parameters, m_body);
    }
    return TRUE;
}

void CMultipartMail::AppendBoundary() {
    // A boundary delimiter must start its own line, so the previous part's last line is ended
    // first. The same holds for the closing boundary.
    EndBodyLine();
    m_body += "--" + m_boundary + "\r\n";
}

void CMultipartMail::AppendClosingBoundary() {
    EndBodyLine();
    m_body += "--" + m_boundary + "--\r\n";
}
