#pragma once

#include "netservices/outgoing_mail.h"

#include <string>
#include <vector>

// A message whose text and files go as the parts of a "multipart/mixed" MIME body.
class CMultipartMail : public COutgoingMail {
public:
    CMultipartMail();

    // The content is trimmed of blanks. A text part goes in front of all parts, any other at
    // the end. For a file part the content is the file's path.
    BOOL AddPart(const std::string& content, int typeId, const std::string& parameters);

protected:
    BOOL BuildHeader() override;
    BOOL PrepareBody() override;
    virtual BOOL AppendParts();

private:
    struct Part {
        int typeId;
        std::string parameters;
        std::string content;
    };

    void AppendBoundary();
    void AppendClosingBoundary();

    std::string m_preamble;
    std::string m_boundary;
    std::string m_contentType;
    std::vector<Part> m_parts;
};
