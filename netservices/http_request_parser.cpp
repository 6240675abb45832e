/*
 * Parses an HTTP request into the CRequest it was given, however the bytes are split across calls.
 * Feed gathers lines byte by byte while the state is RequestLine or Headers and hands each to
 * ProcessLine, which sends the first to ProcessRequestLine, later ones to ProcessHeaderLine and
 * the empty line ending the header to CheckContentLength. That step chooses Complete or Body, and
 * Feed then copies body bytes. Fail records a status and moves to Failed, which ends all further
 * reading.
 */
#include "netservices/http_request_parser.h"

#include "netservices/http_status.h"
#include "platform/ascii_case.h"

#include <algorithm>
#include <cctype>

namespace {

bool IsBlank(char c) {
    return c == ' ' || c == '\t';
}

std::string TrimLeft(const std::string& text) {
    size_t start = 0;
    while (start < text.size() && IsBlank(text[start])) {
        ++start;
    }
    return text.substr(start);
}

std::string TrimRight(const std::string& text) {
    size_t end = text.size();
    while (end > 0 && IsBlank(text[end - 1])) {
        --end;
    }
    return text.substr(0, end);
}

bool HasControlByte(const std::string& text) {
    return std::any_of(text.begin(), text.end(), [](char c) {
        auto byte = static_cast<unsigned char>(c);
        return byte < 0x20 || byte == 0x7F;
    });
}

} // namespace

CRequestParser::State CRequestParser::Feed(const char* data, size_t size) {
    size_t i = 0;
    // A line ends at LF and a CR is dropped wherever it stands. The loop stops as soon as the
    // state leaves RequestLine and Headers, so the bytes left in this chunk go to the body below.
    while (i < size && (m_state == State::RequestLine || m_state == State::Headers)) {
        char c = data[i++];
        if (c == '\n') {
            ProcessLine();
            m_line.clear();
        } else if (c != '\r') {
            // Checked before the byte is added: a line of exactly 8192 bytes passes, one more byte
            // fails.
            if (m_line.size() >= kMaxLineLength) {
                Fail(kHttpBadRequest);
                break;
            }
            m_line += c;
        }
    }
    if (m_state == State::Body) {
        // Never negative, since the body never grows past the expected length; bytes beyond it are
        // dropped. With 10 expected and 4 held, a chunk of 20 remaining bytes gives 6.
        size_t wanted =
            static_cast<size_t>(m_request.m_expectedBodyLength) - m_request.m_body.size();
        m_request.m_body.append(data + i, std::min(wanted, size - i));
        if (m_request.m_body.size() == static_cast<size_t>(m_request.m_expectedBodyLength)) {
            m_state = State::Complete;
        }
    }
    return m_state;
}

void CRequestParser::ProcessLine() {
    if (m_state == State::RequestLine) {
        // The state moves on before the line is parsed, so that a Fail inside ProcessRequestLine
        // is not overwritten. A first line with no blank also moves on, leaving method and URL
        // empty.
        m_state = State::Headers;
        ProcessRequestLine();
    } else if (m_line.empty()) {
        CheckContentLength();
    } else {
        ProcessHeaderLine();
    }
}

void CRequestParser::ProcessRequestLine() {
    size_t blank = m_line.find(' ');
    if (blank == std::string::npos) {
        return;
    }
    m_request.m_method = m_line.substr(0, blank);
    std::string rest = TrimLeft(m_line.substr(blank + 1));
    std::string url;
    size_t second = rest.find(' ');
    if (second == std::string::npos) {
        url = TrimRight(rest);
    } else {
        url = rest.substr(0, second);
        m_request.m_version = TrimLeft(rest.substr(second + 1));
    }
    // Split at the first "?" before decoding: "/a%3Fb?x=1" gives the URL "/a?b" and the query
    // "x=1".
    size_t question = url.find('?');
    if (question != std::string::npos) {
        m_request.m_query = url.substr(question + 1);
        m_request.m_hasArguments = TRUE;
        url.erase(question);
    }
    m_request.m_url = DecodeUrl(url);
    // A decoded NUL or control byte would cut or bend the file name it ends up in.
    if (HasControlByte(m_request.m_url)) {
        Fail(kHttpBadRequest);
    }
}

void CRequestParser::ProcessHeaderLine() {
    // Counted before the colon is looked for, so lines without one count too; the 65th header line
    // fails.
    if (++m_headerCount > kMaxHeaders) {
        Fail(kHttpBadRequest);
        return;
    }
    size_t colon = m_line.find(':');
    if (colon == std::string::npos) {
        return;
    }
    const std::string name = qm::AsciiLower(m_line.substr(0, colon));
    // A repeated header replaces the earlier one. The name is not trimmed: "Host :" is stored as
    // "host ".
    m_request.m_headers[name] = TrimLeft(m_line.substr(colon + 1));
}

void CRequestParser::CheckContentLength() {
    auto found = m_request.m_headers.find("content-length");
    if (found == m_request.m_headers.end()) {
        m_state = State::Complete;
        return;
    }
    // Plain decimal only: a sign, blanks inside or an overflowing number is not a length.
    std::string value = TrimRight(found->second);
    // At most six digits keep the value below 1000000, so std::stol can neither overflow nor
    // throw. Leading zeros are allowed: "000010" is 10, while "65537" passes here and fails on the
    // limit below.
    if (value.empty() || value.size() > 6 ||
        !std::all_of(value.begin(), value.end(),
                     [](unsigned char c) { return std::isdigit(c) != 0; })) {
        Fail(kHttpBadRequest);
        return;
    }
    long length = std::stol(value);
    if (length > kMaxBodyLength) {
        Fail(kHttpBadRequest);
        return;
    }
    m_request.m_expectedBodyLength = length;
    // A length of 0 completes at once, without Feed waiting for body bytes.
    m_state = length == 0 ? State::Complete : State::Body;
}

void CRequestParser::Fail(int status) {
    m_state = State::Failed;
    m_errorStatus = status;
}
