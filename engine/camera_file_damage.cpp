/*
 * Checks a camera file's raw text before it is parsed and turns the findings into a message.
 * CheckCameraFileText flags an empty text, control characters, a last line without its line break
 * and the lack of any section line. DescribeCameraFileDamage joins the matching strings.
 */
#include "engine/camera_file_damage.h"

#include "platform/string_ids.h"
#include "platform/string_table.h"
#include "platform/text_escape.h"

#include <algorithm>
#include <string_view>

namespace {

constexpr char kBlanks[] = " \t\r";

// Tab, carriage return and line feed are allowed; any other byte below 0x20, and DEL, marks the
// text as not text.
bool IsControl(unsigned char c) {
    return (c < 0x20 && c != '\t' && c != '\r' && c != '\n') || c == 0x7f;
}

bool HasSectionLine(const std::string& text) {
    size_t start = 0;
    while (start < text.size()) {
        const size_t end = std::min(text.find('\n', start), text.size());
        const std::string_view line(text.data() + start, end - start);
        const size_t first = line.find_first_not_of(kBlanks);
        const size_t last = line.find_last_not_of(kBlanks);
        // last > first needs two non-blank characters, so "[]" counts but a lone "[" does not; \r
        // counts as a blank, so CRLF lines pass.
        if (first != std::string_view::npos && last > first && line[first] == '[' &&
            line[last] == ']') {
            return true;
        }
        start = end + 1;
    }
    return false;
}

} // namespace

CameraFileDamage CheckCameraFileText(std::string& text) {
    CameraFileDamage damage;
    if (text.empty()) {
        damage.empty = true;
        return damage;
    }
    damage.notText = std::any_of(text.begin(), text.end(),
                                 [](char c) { return IsControl(static_cast<unsigned char>(c)); });
    if (text.back() != '\n') {
        // With no line break, rfind gives npos and npos + 1 wraps to 0, so the whole text is cut.
        // "a=1\nb=" keeps "a=1\n" and reports "b=".
        const size_t lineStart = text.rfind('\n') + 1;
        damage.cutLine = text.substr(lineStart);
        text.erase(lineStart);
    }
    damage.noSection = !HasSectionLine(text);
    return damage;
}

std::string DescribeCameraFileDamage(const CameraFileDamage& damage) {
    if (damage.empty) {
        return qm::LoadString(IDS_CAMERA_FILE_EMPTY);
    }
    // Reasons are joined by blanks; an empty result means no damage was found.
    std::string reasons;
    if (damage.notText) {
        reasons += qm::LoadString(IDS_CAMERA_FILE_NOT_TEXT);
    }
    if (damage.noSection) {
        reasons += (reasons.empty() ? "" : " ") + qm::LoadString(IDS_CAMERA_FILE_NO_SECTION);
    }
    if (!damage.cutLine.empty()) {
        reasons +=
            (reasons.empty() ? "" : " ") +
            qm::FormatString(IDS_CAMERA_FILE_CUT, qm::ShownLines({damage.cutLine}, 1).c_str());
    }
    return reasons;
}
