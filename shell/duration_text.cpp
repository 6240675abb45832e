#include "shell/duration_text.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <locale.h>
#include <string_view>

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

// The units a typed duration may name, largest first, with their length in seconds.
struct DurationUnit {
    double seconds;
    std::array<std::string_view, 5> names;
};
constexpr DurationUnit kDurationUnits[] = {
    {kSecondsPerHour, {"h", "hour", "hours"}},
    {kSecondsPerMinute, {"min", "m", "mins", "minute", "minutes"}},
    {1, {"s", "sec", "secs", "second", "seconds"}},
};

constexpr int kSecondsUnit = static_cast<int>(std::size(kDurationUnits)) - 1;

// The unit named by word, from the largest one not yet passed; -1 when it names none of them.
int FindUnit(const std::string& word, int from) {
    for (int unit = from; unit < static_cast<int>(std::size(kDurationUnits)); ++unit) {
        const auto& names = kDurationUnits[unit].names;
        if (!word.empty() && std::find(names.begin(), names.end(), word) != names.end()) {
            return unit;
        }
    }
    return -1;
}

// A number as a user types it, with a decimal point or comma; nothing else of text is taken.
bool TakeNumber(const std::string& text, size_t& at, double& number) {
    const size_t start = at;
    if (at < text.size() && (text[at] == '-' || text[at] == '+')) {
        ++at;
    }
    const size_t digits = at;
    while (at < text.size() && std::isdigit(static_cast<unsigned char>(text[at]))) {
        ++at;
    }
    bool anyDigit = at > digits;
    std::string taken = text.substr(start, at - start);
    if (at < text.size() && (text[at] == '.' || text[at] == ',')) {
        const size_t fraction = ++at;
        while (at < text.size() && std::isdigit(static_cast<unsigned char>(text[at]))) {
            ++at;
        }
        anyDigit = anyDigit || at > fraction;
        taken += "." + text.substr(fraction, at - fraction);
    }
    number = anyDigit ? ToNumber(taken) : 0;
    return anyDigit;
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
            // As many decimals as the milliseconds need, so the text reads back to the value.
            const int decimals = milliseconds % 100 == 0 ? 1 : milliseconds % 10 == 0 ? 2 : 3;
            std::snprintf(part, sizeof part, "%.*f s", decimals,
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

std::optional<long long> ReadDuration(const std::string& typed, bool inMilliseconds) {
    std::string text = typed;
    std::transform(text.begin(), text.end(), text.begin(), [](char c) {
        return static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    });
    const auto skipSpace = [&](size_t& at) {
        while (at < text.size() && std::isspace(static_cast<unsigned char>(text[at]))) {
            ++at;
        }
    };
    double seconds = 0;
    int nextUnit = 0;
    size_t at = 0;
    skipSpace(at);
    if (at == text.size()) {
        return std::nullopt;
    }
    while (at < text.size()) {
        double number = 0;
        if (nextUnit >= static_cast<int>(std::size(kDurationUnits)) ||
            !TakeNumber(text, at, number)) {
            return std::nullopt;
        }
        skipSpace(at);
        const size_t wordStart = at;
        while (at < text.size() && std::isalpha(static_cast<unsigned char>(text[at]))) {
            ++at;
        }
        const std::string word = text.substr(wordStart, at - wordStart);
        // A number without a unit counts seconds, and only as the last part.
        const int unit = word.empty() ? kSecondsUnit : FindUnit(word, nextUnit);
        if (unit < nextUnit || (word.empty() && at < text.size())) {
            return std::nullopt;
        }
        seconds += number * kDurationUnits[unit].seconds;
        nextUnit = unit + 1;
        skipSpace(at);
    }
    // Milliseconds to the nearest, so that "34.778 s" is not 34777 by the binary fraction;
    // whole seconds cut, as ParseDuration does.
    const double value =
        inMilliseconds ? std::round(seconds * kMillisecondsPerSecond) : std::trunc(seconds);
    if (!std::isfinite(value) || std::fabs(value) > 9e15) {
        return std::nullopt;
    }
    return static_cast<long long>(value);
}
