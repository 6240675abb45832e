#pragma once

#include "netservices/mail_part_handler.h"

// A file as a base64 "application/octet-stream" attachment named after the file.
class CMimeAttachment : public CMailPartHandler {
public:
    CMimeAttachment();

    // Appends nothing (FALSE) when the file cannot be read whole: a picture cut short by a
    // read error must not arrive looking complete.
    BOOL AppendPart(const std::string& content, const std::string& parameters,
                    std::string& body) override;
    std::string GetContentType() const override;
    std::string BuildSubHeader(const std::string& content, const std::string& parameters) override;

    // Base64 lines of 54 input bytes each; the last, shorter one (empty for a file whose size is
    // a multiple of 54) ends the data, and a final CR LF follows.
    virtual std::string EncodeFile(const std::string& data);
};
