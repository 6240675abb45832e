#include "settings/source_type_defaults.h"

#include "imaging/image_source_settings.h"

#include <string>

namespace {

constexpr char kScreenDefaultRatio[] = "2";
constexpr int kSlowCheckPeriodMs = 2000;
constexpr int kCheckPeriodMs = 500;
constexpr int kAlarmLimit = 3;

} // namespace

void ApplySourceTypeDefaults(CCaptureSettings& settings, int type) {
    if (type == kScreenSourceType) {
        // Made and moved in: assigned in place, the short text draws a false -Wrestrict
        // warning from GCC 12 at -O2.
        settings.m_deviceName = std::string(kScreenDefaultRatio);
    }
    const bool slow = type == kUrlSourceType || type == kScreenSourceType;
    settings.m_alarmLimit = slow ? 0 : kAlarmLimit;
    settings.m_motionCheckPeriod = slow ? kSlowCheckPeriodMs : kCheckPeriodMs;
}
