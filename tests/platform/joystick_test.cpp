/*
 * Feeds qm::JoystickDevices through a named pipe at the prefix plus the device number, writing
 * js_event records into it the way the kernel's joystick driver would. The test checks the first
 * read, later reads that apply only new events, and that after the pipe is closed the device reads
 * as absent until it is opened again.
 */
#include "platform/joystick.h"
#include "support/temp_dir.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <linux/joystick.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// A named pipe stands in for "/dev/input/js3": the test writes the kernel's events into it.
class PipeJoystick {
public:
    // Opening read-write keeps open from blocking for a reader; mkfifo on an existing path fails,
    // and the pipe already there is reused.
    explicit PipeJoystick(const std::string& path) {
        mkfifo(path.c_str(), 0600);
        m_fd = open(path.c_str(), O_RDWR | O_CLOEXEC);
    }
    ~PipeJoystick() { Unplug(); }

    void Send(std::uint8_t type, std::uint8_t number, std::int16_t value) {
        // The fields are in js_event order: time, value, type, number.
        js_event event{0, value, type, number};
        ASSERT_EQ(write(m_fd, &event, sizeof event), static_cast<ssize_t>(sizeof event));
    }
    void Unplug() {
        if (m_fd >= 0) {
            close(m_fd);
            m_fd = -1;
        }
    }

private:
    int m_fd = -1;
};

TEST(JoystickDevices, ReadsTheStateTheDeviceReportsAndForgetsAnUnpluggedOne) {
    qm::test::TempDir dir;
    const std::string prefix = (dir / "js").string();
    qm::JoystickDevices devices(prefix);
    qm::JoystickState state;
    EXPECT_FALSE(devices.Read(3, state));

    auto stick = std::make_unique<PipeJoystick>(prefix + "3");
    // Axis 0 shows in m_x, axis 2 in m_z, and button 1 sets bit 1.
    stick->Send(JS_EVENT_AXIS | JS_EVENT_INIT, 0, -32767);
    stick->Send(JS_EVENT_AXIS | JS_EVENT_INIT, 2, 1000);
    stick->Send(JS_EVENT_BUTTON | JS_EVENT_INIT, 1, 1);
    ASSERT_TRUE(devices.Read(3, state));
    EXPECT_EQ(state.m_x, -32767);
    EXPECT_EQ(state.m_z, 1000);
    EXPECT_EQ(state.m_buttons, 0b10u);

    // The device stays open: later reads see only what changed.
    stick->Send(JS_EVENT_BUTTON, 1, 0);
    stick->Send(JS_EVENT_BUTTON, 0, 1);
    stick->Send(JS_EVENT_AXIS, 0, 32767);
    ASSERT_TRUE(devices.Read(3, state));
    EXPECT_EQ(state.m_x, 32767);
    EXPECT_EQ(state.m_buttons, 0b01u);
    // With nothing new in the pipe, the read still succeeds and keeps the last state.
    ASSERT_TRUE(devices.Read(3, state));
    EXPECT_EQ(state.m_x, 32767);

    stick->Unplug();
    EXPECT_FALSE(devices.Read(3, state));
    // Plugged in again: found at the next read, with its new state.
    stick = std::make_unique<PipeJoystick>(prefix + "3");
    stick->Send(JS_EVENT_AXIS | JS_EVENT_INIT, 0, 5);
    ASSERT_TRUE(devices.Read(3, state));
    EXPECT_EQ(state.m_x, 5);
}

} // namespace
