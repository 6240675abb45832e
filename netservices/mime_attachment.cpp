/*
 * Turns a file path into a MIME attachment part. AppendPart reads the whole file first and appends
 * nothing if that fails. Otherwise it writes the sub-header from BuildSubHeader and then the
 * base64 body from EncodeFile. The attachment is named after the last component of the path,
 * quoted when needed.
 */
#include "netservices/mime_attachment.h"

#include "netservices/base64_codec.h"
#include "netservices/mail_header_text.h"

#include <cerrno>
#include <fcntl.h>
#include <filesystem>
#include <optional>
#include <unistd.h>

namespace {

constexpr char kContentType[] = "application/octet-stream";
// 54 bytes give base64 lines of 72 characters.
constexpr size_t kBytesPerLine = 54;

std::optional<std::string> ReadWholeFile(const std::string& path) {
    // O_CLOEXEC keeps the descriptor out of child processes started meanwhile.
    int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        return std::nullopt;
    }
    std::string data;
    char buffer[65536];
    while (true) {
        ssize_t got = ::read(fd, buffer, sizeof buffer);
        if (got > 0) {
            data.append(buffer, static_cast<size_t>(got));
        } else if (got == 0) {
            break;
        } else if (errno != EINTR) {
            ::close(fd);
            return std::nullopt;
        }
    }
    ::close(fd);
    return data;
}

std::string FileName(const std::string& path) {
    // A path ending in a separator has an empty filename, which MimeParameterValue quotes as "".
    return std::filesystem::path(path).filename().string();
}

} // namespace

CMimeAttachment::CMimeAttachment() : CMailPartHandler(kMailPartFile) {}

std::string CMimeAttachment::GetContentType() const {
    return kContentType;
}

std::string CMimeAttachment::BuildSubHeader(const std::string& content, const std::string&) {
    // parameters are ignored; the same quoted name goes into both the file= and filename=
    // parameters.
    std::string name = MimeParameterValue(FileName(content));
    return "Content-Type: " + GetContentType() + "; file=" + name + "\r\n" +
           "Content-Transfer-Encoding: base64\r\n" +
           "Content-Disposition: attachment; filename=" + name + "\r\n\r\n";
}

std::string CMimeAttachment::EncodeFile(const std::string& data) {
    CBase64Codec codec;
    std::string encoded;
    size_t offset = 0;
    while (true) {
        // 100 bytes give lines of 54 and 46; 108 bytes give 54, 54 and an empty line, because only
        // a short chunk ends the loop. An empty file gives one empty line.
        size_t chunk = std::min(kBytesPerLine, data.size() - offset);
        encoded += codec.Encode(reinterpret_cast<const BYTE*>(data.data()) + offset, chunk);
        encoded += "\r\n";
        offset += chunk;
        if (chunk < kBytesPerLine) {
            break;
        }
    }
    return encoded + "\r\n";
}

BOOL CMimeAttachment::AppendPart(const std::string& content, const std::string& parameters,
                                 std::string& body) {
    // An empty path appends nothing, so no attachment part is made.
    if (content.empty()) {
        return FALSE;
    }
    std::optional<std::string> data = ReadWholeFile(content);
    if (!data) {
        return FALSE;
    }
    body += BuildSubHeader(content, parameters);
    body += EncodeFile(*data);
    return TRUE;
}
