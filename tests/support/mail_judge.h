#pragma once

#include <map>
#include <string>
#include <vector>

namespace qm::test {

struct JudgedPart {
    std::string contentType;
    std::string fileName;
    std::string charset;
    std::string transferEncoding;
    std::string content; // decoded
};

// What Python's email package read from a message.
struct JudgedMail {
    bool parsed = false;
    std::string complaint; // the judge's output when it did not parse cleanly
    std::map<std::string, std::string> header;
    std::vector<JudgedPart> parts;
};

JudgedMail JudgeMail(const std::string& message);

} // namespace qm::test
