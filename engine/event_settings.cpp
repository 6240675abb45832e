#include "engine/event_settings.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <limits>

LOGFONT CEventSettings::DefaultTitleFont() {
    // The screen's system font: 16 pixels high, bold, proportional sans serif.
    constexpr LONG kHeight = 16;
    constexpr LONG kBold = 700;
    constexpr BYTE kVariablePitchSwiss = 0x22;
    LOGFONT font{};
    font.lfHeight = kHeight;
    font.lfWeight = kBold;
    font.lfPitchAndFamily = kVariablePitchSwiss;
    std::strncpy(font.lfFaceName, "Sans", sizeof(font.lfFaceName) - 1);
    return font;
}

std::string TimerPeriodToText(int milliseconds) {
    char text[64];
    std::snprintf(text, sizeof(text), "%f", static_cast<float>(milliseconds) / 1000);
    return text;
}

int TimerPeriodFromText(const std::string& seconds) {
    std::string text = seconds;
    std::replace(text.begin(), text.end(), ',', '.');
    size_t start = text.find_first_not_of(" \t");
    // Independent of the process locale, which the time chart changes; text that is not a number
    // reads as 0.
    double value = 0;
    if (start != std::string::npos) {
        std::from_chars(text.data() + start, text.data() + text.size(), value);
    }
    double milliseconds = std::trunc(value * 1000);
    if (!(milliseconds >= CEventSettings::kMinTimerPeriod)) { // also "nan"
        return CEventSettings::kDefaultTimerPeriod;
    }
    return static_cast<int>(std::min<double>(milliseconds, std::numeric_limits<int>::max()));
}
