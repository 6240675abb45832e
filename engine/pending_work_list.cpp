#include "engine/pending_work_list.h"

#include "platform/ascii_case.h"

#include <charconv>
#include <unordered_set>

namespace {

constexpr std::string_view kSection = "Todo";
constexpr std::string_view kWhiteSpace = " \t\r\n\v\f";

// Lines are split at '\n' only, so this also strips the '\r' of a CRLF line: "  a = 1\r" gives "a
// = 1". A line of blanks only gives an empty view.
std::string_view Trimmed(std::string_view text) {
    const size_t first = text.find_first_not_of(kWhiteSpace);
    if (first == std::string_view::npos) {
        return {};
    }
    return text.substr(first, text.find_last_not_of(kWhiteSpace) - first + 1);
}

bool IsHeader(std::string_view line) {
    // "[]" is too short to be a header, so it falls through and ends up as junk because it has no
    // path.
    return line.size() >= 3 && line.front() == '[' && line.back() == ']';
}

} // namespace

PendingWorkList ParsePendingWorkList(std::string_view text) {
    PendingWorkList list;
    std::unordered_set<std::string> seen;
    bool inSection = false;
    size_t start = 0;
    while (start < text.size()) {
        // For a last line without '\n', find gives npos and is clamped to the text size; start
        // then passes the end and the loop stops.
        const size_t end = std::min(text.find('\n', start), text.size());
        const std::string_view line = Trimmed(text.substr(start, end - start));
        start = end + 1;
        if (line.empty()) {
            continue;
        }
        if (IsHeader(line)) {
            inSection = line.substr(1, line.size() - 2) == kSection;
            if (!inSection) {
                list.junk.emplace_back(line);
            }
            continue;
        }
        const size_t equals = line.find('=');
        const std::string_view path =
            Trimmed(line.substr(0, equals == std::string_view::npos ? 0 : equals));
        const std::string_view number = equals == std::string_view::npos
                                            ? std::string_view()
                                            : Trimmed(line.substr(equals + 1));
        int value = 0;
        const auto [rest, error] =
            std::from_chars(number.data(), number.data() + number.size(), value);
        // The number must be an integer filling the whole value: "5x" stops short of the end, "+5"
        // fails because from_chars takes no plus sign, and values outside int fail with
        // out-of-range.
        if (!inSection || path.empty() || number.empty() || error != std::errc() ||
            rest != number.data() + number.size()) {
            list.junk.emplace_back(line);
            continue;
        }
        // A later duplicate becomes neither an entry nor junk; it is dropped.
        if (seen.insert(qm::AsciiLower(std::string(path))).second) {
            list.entries.push_back({std::string(path), value});
        }
    }
    return list;
}

std::string FormatPendingWorkList(const std::vector<PendingWork>& entries) {
    std::string text = "[" + std::string(kSection) + "]\r\n";
    // With entries {a, b} this writes b and then a, so parsing the written text gives the entries
    // back reversed.
    for (auto entry = entries.rbegin(); entry != entries.rend(); ++entry) {
        text += entry->relativePath + " = " + std::to_string(entry->value) + "\r\n";
    }
    return text;
}
