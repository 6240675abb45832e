/*
 * Writes a message into a temporary folder and runs the Python judge script on it, with that
 * folder as the script's output place. It then reads back what the script left there: header.txt,
 * made of "name: value" lines, and for each part i a part<i>.txt of four lines plus a part<i>.bin
 * holding the decoded content. parsed reflects exit code 0, and complaint joins the script's
 * stdout and stderr.
 */
#include "support/mail_judge.h"

#include "platform/child_process.h"
#include "support/temp_dir.h"

#include <chrono>
#include <filesystem>
#include <fstream>
#include <sstream>

namespace qm::test {
namespace {

std::string ReadFile(const std::filesystem::path& path) {
    // Binary mode keeps a part's decoded bytes exactly as the script wrote them.
    std::ifstream in(path, std::ios::binary);
    std::stringstream content;
    content << in.rdbuf();
    return content.str();
}

} // namespace

JudgedMail JudgeMail(const std::string& message) {
    TempDir dir;
    std::ofstream(dir / "message.eml", std::ios::binary) << message;
    std::string script = (SourceDir() / "tests/netservices/mail_judge.py").string();
    ChildOutcome outcome = RunChildProcess(
        {"/usr/bin/python3", script, (dir / "message.eml").string(), dir.Path().string()}, "",
        std::chrono::seconds(60));
    JudgedMail mail;
    mail.parsed = outcome.ExitedWith(0);
    mail.complaint = outcome.output + outcome.errors;
    std::istringstream header(ReadFile(dir / "header.txt"));
    std::string line;
    while (std::getline(header, line)) {
        // The split is at the first ": ", so a value keeps any later colons: "Subject: a: b" gives
        // Subject -> "a: b". Lines without ": " are skipped, and a repeated name keeps its last
        // value.
        size_t colon = line.find(": ");
        if (colon != std::string::npos) {
            mail.header[line.substr(0, colon)] = line.substr(colon + 2);
        }
    }
    // Parts are numbered from 0 with no gaps; the loop stops at the first part<i>.txt that does
    // not exist.
    for (int i = 0; std::filesystem::exists(dir / ("part" + std::to_string(i) + ".txt")); ++i) {
        std::istringstream info(ReadFile(dir / ("part" + std::to_string(i) + ".txt")));
        JudgedPart part;
        // The four lines are read in this fixed order, and a line that is absent leaves its field
        // empty.
        std::getline(info, part.contentType);
        std::getline(info, part.fileName);
        std::getline(info, part.charset);
        std::getline(info, part.transferEncoding);
        part.content = ReadFile(dir / ("part" + std::to_string(i) + ".bin"));
        mail.parts.push_back(part);
    }
    return mail;
}

} // namespace qm::test
