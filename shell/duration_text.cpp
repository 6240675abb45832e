#include "shell/duration_text.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <locale.h>

namespace {

constexpr long kSecondsPerHour = 3600;
constexpr long kSecondsPerMinute = 60;
constexpr long kMillisecondsPerSecond = 1000;
constexpr long kMillisecondsPerMinute = 60000;

// The texts use a decimal point whatever locale the process has set.
locale_t ClassicLocale() {
    static const locale_t locale = newlocale(LC_ALL_MASK, "C", locale_t{});
    return locale;
}

double ToNumber(const std::string& text) {
    return strtod_l(text.c_str(), nullptr, ClassicLocale());
}

void SkipLeading(std::string& text, int (*isSkipped)(int)) {
    auto first = std::find_if(text.begin(), text.end(),
                              [&](char c) { return !isSkipped(static_cast<unsigned char>(c)); });
    text.erase(text.begin(), first);
}

// Takes the number before the first unit letter and leaves what follows the unit word.
double TakePart(std::string& text, char unit) {
    size_t found = text.find(unit);
    if (found == std::string::npos) {
        return 0;
    }
    double number = ToNumber(text.substr(0, found));
    text.erase(0, found + 1);
    SkipLeading(text, isalpha);
    SkipLeading(text, isspace);
    return number;
}

} // namespace

std::string FormatDuration(long value, bool inMilliseconds) {
    long milliseconds = 0;
    long seconds = value;
    if (inMilliseconds) {
        milliseconds = value % kMillisecondsPerMinute;
        seconds = value / kMillisecondsPerSecond;
    }
    std::string text;
    char part[64];
    if (long hours = seconds / kSecondsPerHour) {
        std::snprintf(part, sizeof part, "%ld h ", hours);
        text += part;
    }
    if (long minutes = (seconds / kSecondsPerMinute) % 60) {
        std::snprintf(part, sizeof part, "%ld min ", minutes);
        text += part;
    }
    if (seconds % kSecondsPerMinute != 0 ||
        (inMilliseconds && value % kMillisecondsPerSecond != 0) || text.empty()) {
        if (inMilliseconds) {
            locale_t previous = uselocale(ClassicLocale());
            std::snprintf(part, sizeof part, "%.1f s",
                          static_cast<double>(milliseconds) / kMillisecondsPerSecond);
            uselocale(previous);
        } else {
            std::snprintf(part, sizeof part, "%ld s", seconds % kSecondsPerMinute);
        }
        text += part;
    }
    return text;
}

long ParseDuration(const std::string& text, bool inMilliseconds) {
    std::string rest = text;
    std::transform(rest.begin(), rest.end(), rest.begin(), [](char c) {
        return static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    });
    SkipLeading(rest, isspace);
    double seconds = 0;
    if (rest.find('h') != std::string::npos) {
        seconds += TakePart(rest, 'h') * kSecondsPerHour;
    } else {
        SkipLeading(rest, isalpha);
        SkipLeading(rest, isspace);
    }
    if (rest.find('m') != std::string::npos) {
        seconds += TakePart(rest, 'm') * kSecondsPerMinute;
    }
    seconds += ToNumber(rest);
    if (inMilliseconds) {
        seconds *= kMillisecondsPerSecond;
    }
    return static_cast<long>(seconds);
}
