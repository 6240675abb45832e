#pragma once

#include "engine/camera_settings_fields.h"
#include "shell/duration_text.h"

#include <algorithm>
#include <limits>
#include <string>
#include <wx/textctrl.h>

// Integer edits of the settings pages read as signed numbers: a text that does not begin with a
// number reads as 0, a number beyond the field's range as the nearest limit of it.
long long ParseIntegerText(const std::string& text);

// A number held to the field's range and to what its member can hold.
template <typename Record, typename Value>
Value FieldValue(const qm::CameraSettingsField<Record, Value>& field, long long value) {
    const double lowest = std::max<double>(field.m_min, std::numeric_limits<Value>::lowest());
    const double highest = std::min<double>(field.m_max, std::numeric_limits<Value>::max());
    return static_cast<Value>(std::clamp(static_cast<double>(value), lowest, highest));
}

template <typename Record, typename Value>
Value ReadFieldEdit(const wxTextCtrl* edit, const qm::CameraSettingsField<Record, Value>& field) {
    return FieldValue(field, ParseIntegerText(edit->GetValue().ToStdString()));
}

// A duration typed as the pages show it (FormatDuration), held to the field's range; the field
// counts milliseconds with inMilliseconds, seconds otherwise.
template <typename Record, typename Value>
Value DurationFieldValue(const qm::CameraSettingsField<Record, Value>& field,
                         const std::string& text, bool inMilliseconds) {
    return FieldValue(field, ParseDuration(text, inMilliseconds));
}

template <typename Value> void WriteNumberEdit(wxTextCtrl* edit, Value value) {
    edit->ChangeValue(std::to_string(value));
}

// Reads a count edit for OK or Apply: a whole number from min to max becomes value. A disabled
// edit without one is not in use: value stays and the edit shows it again. An enabled edit
// without one is named to the user (by the texts beside it) with what it takes, gets the focus,
// and the answer is false, which stops the OK or Apply.
bool TakeCountEdit(wxTextCtrl* edit, int min, int max, int& value);
