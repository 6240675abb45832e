/*
 * Checks ReadGameportChannel, which turns a joystick reading into a percentage, or -1 when nothing
 * can be read. In the flags, bit 0 enables, bit 1 inverts, and the upper four bits pick the
 * joystick. Channels 0 to 2 are the axes and 3 to 6 are buttons 1 to 4. The local FakeJoysticks
 * wires itself in as the engine's joystick source for as long as it exists.
 */
#include "engine/game_port.h"
#include "platform/joystick.h"
#include "support/scoped_engine_services.h"

#include <gtest/gtest.h>
#include <map>

namespace {

// Joysticks that read as the test sets them; a missing number is unplugged.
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

private:
    // Declared after m_sticks, so it is destroyed first, and the engine stops using this source
    // before the map goes away.
    qm::test::ScopedEngineServices m_wired{{.joysticks = this}};
};

// The lowest axis position that reads as percent of -32767..32767.
int AxisAt(int percent) {
    // Rounds up, so integer percent arithmetic gives back the same percent. For 55: (3604370 + 99)
    // / 100 = 36044, and -32767 + 36044 = 3277.
    return -32767 + (65534 * percent + 99) / 100;
}

TEST(GamePort, ChannelsReadAsPercent) {
    FakeJoysticks joysticks;
    qm::JoystickState& stick = joysticks.m_sticks[1];
    stick.m_x = AxisAt(55);
    stick.m_y = AxisAt(61);
    stick.m_z = 32767;
    stick.m_buttons = 0b0101; // buttons 1 and 3

    const struct {
        int flags;
        int channel;
        int value;
    } cases[] = {
        {0x10, 0, -1},                                                 // not enabled
        {0x11, 0, 55},  {0x11, 1, 61},  {0x11, 2, 100}, {0x13, 0, 45}, // inverted
        {0x11, 3, 100}, {0x11, 4, 0},   {0x11, 5, 100}, {0x11, 6, 0},
        {0x13, 3, 0},   {0x13, 4, 100}, {0x11, 7, -1},  {0x11, -1, -1}, // no such channel
        {0x21, 0, -1},                                                  // joystick 2 is unplugged
        {0xF1, 3, -1},                                                  // joystick 15 as well
    };
    for (const auto& test : cases) {
        EXPECT_EQ(ReadGameportChannel(test.flags, test.channel), test.value)
            << "flags " << test.flags << " channel " << test.channel;
    }
}

TEST(GamePort, AxesAtTheirEndsOutsideTheirRangeOrWithoutOne) {
    FakeJoysticks joysticks;
    qm::JoystickState& stick = joysticks.m_sticks[0];
    stick.m_x = -32767;
    // A value beyond the reported end still reads as 100.
    stick.m_y = 40000; // past the reported end
    // With minimum equal to maximum the axis has no range, so it reads -1 whether inverted or not.
    stick.m_zMinimum = stick.m_zMaximum = 5;
    EXPECT_EQ(ReadGameportChannel(0x01, 0), 0);
    EXPECT_EQ(ReadGameportChannel(0x03, 0), 100);
    EXPECT_EQ(ReadGameportChannel(0x01, 1), 100);
    EXPECT_EQ(ReadGameportChannel(0x01, 2), -1);
    EXPECT_EQ(ReadGameportChannel(0x03, 2), -1);

    // Here the distance from minimum to value does not fit in an int, yet the top of the range
    // must still read 100.
    stick.m_xMinimum = -2147483647;
    stick.m_xMaximum = 2147483647;
    stick.m_x = 2147483647;
    EXPECT_EQ(ReadGameportChannel(0x01, 0), 100);
}

} // namespace
