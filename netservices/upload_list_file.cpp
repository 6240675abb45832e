#include "netservices/upload_list_file.h"

#include "netservices/upload_target.h"
#include "platform/atomic_file.h"
#include "platform/string_ids.h"
#include "platform/string_table.h"

#include <fstream>
#include <iterator>

namespace {

// Lines longer than this were never written by the program.
constexpr size_t kMaxLineLength = 1023;

// Splits on LF and drops one trailing CR per line, so CR LF and LF files read alike: "a\r\n\nb\n"
// gives {"a", "", "b"}. A final line end adds no empty line, and empty text gives none.
std::vector<std::string> SplitLines(const std::string& text) {
    std::vector<std::string> lines;
    size_t from = 0;
    while (from < text.size()) {
        size_t end = text.find('\n', from);
        // When no LF is left, end is npos and substr takes the rest of the text.
        std::string line = text.substr(from, end == std::string::npos ? end : end - from);
        if (!line.empty() && line.back() == '\r') {
            line.pop_back();
        }
        lines.push_back(line);
        from = end == std::string::npos ? text.size() : end + 1;
    }
    return lines;
}

} // namespace

std::vector<UploadListLine> ReadUploadList(const std::string& path, const std::string& target) {
    std::vector<UploadListLine> pictures;
    std::ifstream file(path, std::ios::binary);
    if (!file) {
        return pictures;
    }
    std::vector<std::string> lines =
        SplitLines(std::string(std::istreambuf_iterator<char>(file), {}));
    if (lines.size() < 2 || lines[1] != target) {
        return pictures;
    }
    for (size_t i = 2; i < lines.size(); ++i) {
        const std::string& line = lines[i];
        // The length is measured after the CR is stripped.
        if (line.size() > kMaxLineLength) {
            continue;
        }
        size_t equals = line.find('=');
        // Only the first '=' splits, so "a=b=c" gives "a" and "b=c". A line without '=' names
        // itself on both sides, and an empty line fails IsSafeRemoteName.
        UploadListLine picture{line.substr(0, equals),
                               equals == std::string::npos ? line : line.substr(equals + 1)};
        if (IsSafeRemoteName(picture.name) && IsSafeRemoteName(picture.uploadName)) {
            pictures.push_back(picture);
        }
    }
    return pictures;
}

bool WriteUploadList(const std::string& path, const std::string& target, std::time_t now,
                     const std::vector<UploadListLine>& lines) {
    std::tm local{};
    localtime_r(&now, &local);
    char header[128] = {};
    std::strftime(header, sizeof(header), qm::LoadString(IDS_LIST_FILE_HEADER).c_str(), &local);
    std::string text = std::string(header) + "\r\n" + target + "\r\n";
    for (const UploadListLine& line : lines) {
        text += line.name + "=" + line.uploadName + "\r\n";
    }
    qm::AtomicFile file(path);
    // Commit runs only after Write succeeded; otherwise AtomicFile's destructor removes the
    // temporary file.
    return file.Write(text.data(), text.size()) && file.Commit();
}
