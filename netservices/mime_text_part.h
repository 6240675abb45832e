#pragma once

#include "netservices/mail_part_handler.h"

// The message text as a "text/plain" part, wrapped to the line length. Plain ASCII with short
// enough lines goes as 7bit; anything else as UTF-8 quoted-printable, since 7bit allows neither
// 8-bit bytes nor lines over 998 bytes.
class CMimeTextPart : public CMailPartHandler {
public:
    explicit CMimeTextPart(int lineLength);

    BOOL AppendPart(const std::string& content, const std::string& parameters,
                    std::string& body) override;
    std::string GetContentType() const override;
    std::string BuildSubHeader(const std::string& content, const std::string& parameters) override;

    // Breaks each line longer than the line length at its last blank that still lets the line
    // fit (the blanks at the break go); a line without such a blank is broken at its first
    // blank after that, and one without any blank stays whole. Expects CR LF line ends.
    static std::string WrapLines(const std::string& text, int lineLength);

private:
    // The text with CR LF for every bare CR or LF, then wrapped.
    std::string PrepareText(const std::string& content) const;
    std::string SubHeader(bool quotedPrintable, const std::string& parameters) const;

    int m_lineLength;
};
