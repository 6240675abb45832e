#pragma once

#include "engine/camera_settings_fields.h"

#include <algorithm>
#include <limits>
#include <memory>
#include <optional>
#include <string>
#include <wx/string.h>

class wxTextCtrl;

// How a number edit of a settings window is typed, and the values it takes, in the unit of the
// record behind it.
struct NumberRule {
    enum class Kind {
        kWhole,                      // a whole number
        kMilliseconds,               // a duration ("1 min 30.5 s"), kept in milliseconds
        kSeconds,                    // a duration in whole seconds
        kWholeSecondsOfMilliseconds, // a duration in whole seconds, kept in milliseconds
        kTimeOfDay,                  // a time of the day "hh:mm", kept in minutes from midnight
    };
    Kind kind = Kind::kWhole;
    long long min = 0;
    long long max = 0;
};

// A value as an edit of the rule shows it: a whole number, a duration (FormatDuration), or a
// time of the day ("07:30", "24:00" for the end of the day).
std::string FormatNumber(NumberRule::Kind kind, long long value);
// A text as an edit of the rule reads it, before its range is asked; nothing when it is none.
std::optional<long long> ReadNumber(NumberRule::Kind kind, const std::string& text);

// The times of a day a time edit takes, from 00:00 to 24:00 (the end of the day).
constexpr NumberRule kTimeOfDayRule{NumberRule::Kind::kTimeOfDay, 0, 24 * 60};

// A row's rule: the range a user may type, held to what its member can hold.
template <typename Record, typename Value>
NumberRule RuleOf(const qm::CameraSettingsField<Record, Value>& row, NumberRule::Kind kind) {
    const double lowest = std::max<double>(row.m_typedMin, std::numeric_limits<Value>::lowest());
    const double highest = std::min<double>(row.m_typedMax, std::numeric_limits<Value>::max());
    return {kind, static_cast<long long>(lowest), static_cast<long long>(highest)};
}

// One number or duration edit of a settings window. It shows a record's value, and gives back a
// typed value only when it is one in the rule's range; a text that is not leaves the record as
// it was. Leaving the edit shows what was typed in the edit's own format ("1.5" becomes
// "1.5 s"), or names the edit with the range it takes; OK and Apply ask Take, which does the
// same and stops them. The edit never rewrites itself while the user types.
class CNumberEdit {
public:
    CNumberEdit(wxTextCtrl* edit, const NumberRule& rule);

    // For an edit that stands for another value from now on (the same words, other meaning).
    void SetRule(const NumberRule& rule);
    // Shows the value without a change event.
    void Show(long long value) const;
    // What the edit stands for: the value Show wrote while its text is unchanged, otherwise the
    // typed number when it is one in the rule's range; nothing for any other text.
    std::optional<long long> Value() const;
    // For OK or Apply: true for an edit that stands for a value, and for a disabled one (which
    // then shows its last value again). Otherwise the user is told which edit takes what, the
    // edit gets the focus and the answer is false.
    bool Take() const;

    wxTextCtrl* Edit() const;

private:
    struct State;
    std::shared_ptr<State> m_state;
};
