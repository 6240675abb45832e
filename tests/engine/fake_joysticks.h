#pragma once

#include "platform/joystick.h"

#include <map>

namespace qm::test {

// Joysticks that read as the test sets them; a missing number is unplugged. Wired in with the
// test's other services (EngineServices::joysticks).
class FakeJoysticks : public qm::JoystickSource {
public:
    bool Read(int number, qm::JoystickState& state) override {
        auto found = m_sticks.find(number);
        if (found == m_sticks.end()) {
            return false;
        }
        state = found->second;
        return true;
    }

    std::map<int, qm::JoystickState> m_sticks;
};

// The lowest axis position that reads as percent of -32767..32767.
inline int AxisAt(int percent) {
    return qm::JoystickState::kAxisMinimum + (65534 * percent + 99) / 100;
}

} // namespace qm::test
