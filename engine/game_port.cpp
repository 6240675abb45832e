#include "engine/game_port.h"

#include "platform/joystick.h"

#include <algorithm>
#include <cstdint>

namespace {

constexpr int kEnabled = 0x01;
constexpr int kInverted = 0x02;
constexpr int kNumberShift = 4;
constexpr int kNumberMask = 0x0F;
constexpr int kFirstButtonChannel = 3;
constexpr int kLastButtonChannel = 6;
constexpr int kFull = 100;

// Where the axis stands between its ends, 0 to 100; -1 for an axis without range.
int AxisPercent(int position, int minimum, int maximum) {
    if (maximum == minimum) {
        return -1;
    }
    // In 64 bits: a position outside the reported range, or a range over the whole int,
    // must not wrap into a wrong reading.
    const std::int64_t percent = (static_cast<std::int64_t>(position) - minimum) * kFull /
                                 (static_cast<std::int64_t>(maximum) - minimum);
    return static_cast<int>(std::clamp<std::int64_t>(percent, 0, kFull));
}

} // namespace

int ReadGameportChannel(int flags, int channel) {
    if (!(flags & kEnabled)) {
        return -1;
    }
    qm::JoystickState state;
    if (!qm::ReadJoystick(flags >> kNumberShift & kNumberMask, state)) {
        return -1;
    }
    int value = -1;
    switch (channel) {
    case 0:
        value = AxisPercent(state.m_x, state.m_xMinimum, state.m_xMaximum);
        break;
    case 1:
        value = AxisPercent(state.m_y, state.m_yMinimum, state.m_yMaximum);
        break;
    case 2:
        value = AxisPercent(state.m_z, state.m_zMinimum, state.m_zMaximum);
        break;
    default:
        if (channel >= kFirstButtonChannel && channel <= kLastButtonChannel) {
            value = state.m_buttons & 1u << (channel - kFirstButtonChannel) ? kFull : 0;
        }
        break;
    }
    if (value >= 0 && (flags & kInverted)) {
        value = kFull - value;
    }
    return value;
}
