/*
 * Makes mail header values that stay on their own lines. Each function first turns CR and LF into
 * blanks. EncodeHeaderText then passes printable ASCII through and cuts other text into UTF-8
 * base64 encoded words on folded lines. MimeParameterValue quotes a parameter unless it is already
 * a token. FormatMailDate writes a header date in local time with a numeric offset.
 */
#include "netservices/mail_header_text.h"

#include "netservices/base64_codec.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>

namespace {

// 45 bytes give 60 base64 characters, which with "=?UTF-8?B?" and "?=" stay within 75.
constexpr size_t kEncodedWordBytes = 45;
constexpr char kEncodedWordStart[] = "=?UTF-8?B?";

bool IsPlainAscii(const std::string& text) {
    for (unsigned char c : text) {
        // Tabs and every byte of 0x7F and above count as not plain, so such text is encoded.
        if (c < 0x20 || c > 0x7E) {
            return false;
        }
    }
    return true;
}

// UTF-8 continuation bytes have the form 10xxxxxx; a chunk must not start on one.
bool IsUtf8Continuation(unsigned char c) {
    return (c & 0xC0) == 0x80;
}

} // namespace

std::string SanitizeHeaderValue(const std::string& value) {
    std::string clean = value;
    // Each byte is replaced on its own, so a CR LF pair becomes two blanks.
    for (char& c : clean) {
        if (c == '\r' || c == '\n') {
            c = ' ';
        }
    }
    return clean;
}

std::string EncodeHeaderText(const std::string& value) {
    std::string clean = SanitizeHeaderValue(value);
    if (IsPlainAscii(clean)) {
        return clean;
    }
    CBase64Codec codec;
    std::string encoded;
    size_t start = 0;
    while (start < clean.size()) {
        size_t end = std::min(clean.size(), start + kEncodedWordBytes);
        // Backs the cut off continuation bytes so it falls before a lead byte: if a 3-byte
        // character starts at offset 43 of the chunk, the chunk ends at 43. Keeping end above
        // start + 1 guarantees progress.
        while (end < clean.size() && end > start + 1 &&
               IsUtf8Continuation(static_cast<unsigned char>(clean[end]))) {
            --end;
        }
        if (!encoded.empty()) {
            // Every word after the first goes on a continuation line that begins with a blank.
            encoded += "\r\n ";
        }
        encoded += kEncodedWordStart + codec.Encode(clean.substr(start, end - start)) + "?=";
        start = end;
    }
    return encoded;
}

std::string MimeParameterValue(const std::string& value) {
    static const std::string kSpecials = "()<>@,;:\\\"/[]?= \t";
    // An empty value is not a token, so it comes out as "".
    bool token = !value.empty();
    for (unsigned char c : value) {
        if (c < 0x21 || c > 0x7E || kSpecials.find(static_cast<char>(c)) != std::string::npos) {
            token = false;
        }
    }
    if (token) {
        return value;
    }
    std::string quoted = "\"";
    // Quoted text is sanitized first; each quote and backslash gets a backslash: a"b becomes
    // "a\"b".
    for (char c : SanitizeHeaderValue(value)) {
        if (c == '"' || c == '\\') {
            quoted += '\\';
        }
        quoted += c;
    }
    return quoted + "\"";
}

std::string FormatMailDate(std::time_t when) {
    static const char* const kDays[] = {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};
    static const char* const kMonths[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                          "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
    std::tm local{};
    localtime_r(&when, &local);
    // tm_gmtoff is seconds east of UTC: 7200 gives 120 minutes, written +0200; -19800 gives -0530.
    long offsetMinutes = local.tm_gmtoff / 60;
    char sign = offsetMinutes < 0 ? '-' : '+';
    offsetMinutes = std::labs(offsetMinutes);
    char text[64];
    std::snprintf(text, sizeof text, "%s, %02d %s %04d %02d:%02d:%02d %c%02ld%02ld",
                  kDays[local.tm_wday], local.tm_mday, kMonths[local.tm_mon], local.tm_year + 1900,
                  local.tm_hour, local.tm_min, local.tm_sec, sign, offsetMinutes / 60,
                  offsetMinutes % 60);
    return text;
}
