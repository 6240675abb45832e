#pragma once

#include "engine/camera_settings_fields.h"

#include <algorithm>
#include <limits>
#include <string>

// A number of a settings text read as a signed number: a text that does not begin with one
// reads as 0.
long long ParseIntegerText(const std::string& text);

// A number held to the field's range and to what its member can hold.
template <typename Record, typename Value>
Value FieldValue(const qm::CameraSettingsField<Record, Value>& field, long long value) {
    const double lowest = std::max<double>(field.m_min, std::numeric_limits<Value>::lowest());
    const double highest = std::min<double>(field.m_max, std::numeric_limits<Value>::max());
    return static_cast<Value>(std::clamp(static_cast<double>(value), lowest, highest));
}
