/*
 * Runs CheckScheduleAndSwitch on a camera document under a fixed clock and a fake joystick,
 * counting capture starts and erasing repaints. The fixture installs a time source that returns
 * m_now, so CheckAt only moves m_now to a local time and runs one check. AddEntry parses a line
 * into the document's schedule.
 */
#include "action_handler_fake_capture.h"
#include "image_store_camera.h"
#include "platform/joystick.h"
#include "support/scoped_engine_services.h"

#include <gtest/gtest.h>

namespace {

// A capture window that counts what the check asks of it.
class CountingCapture : public qm::test::FakeCapture {
public:
    using FakeCapture::FakeCapture;
    BOOL Start() override {
        ++m_starts;
        return FakeCapture::Start();
    }
    // The check repaints with erasing; starting and stopping repaint without.
    void InvalidateParent(BOOL erase) override { m_repaints += erase ? 1 : 0; }
    int m_starts = 0;
    int m_repaints = 0;
};

class OneJoystick : public qm::JoystickSource {
public:
    // Only joystick 1 answers, and only while plugged; any other number reports no reading.
    bool Read(int number, qm::JoystickState& state) override {
        if (number != 1 || !m_plugged) {
            return false;
        }
        state = m_state;
        return true;
    }
    qm::JoystickState m_state;
    bool m_plugged = true;

private:
    // Declared last, so it is built after m_state and m_plugged and destroyed before them.
    qm::test::ScopedEngineServices m_wired{{.joysticks = this}};
};

std::time_t LocalTime(int day, int hour, int minute) {
    std::tm local{};
    local.tm_year = 2024 - 1900;
    local.tm_mon = 11;
    local.tm_mday = day;
    local.tm_hour = hour;
    local.tm_min = minute;
    // tm_mon counts from 0 and tm_year from 1900. tm_isdst -1 lets mktime decide daylight saving
    // for the zone the fixture sets.
    local.tm_isdst = -1;
    return std::mktime(&local);
}

class ScheduleCheck : public ::testing::Test {
protected:
    ScheduleCheck() {
        setenv("TZ", "Europe/Berlin", 1);
        tzset();
        qm::SetTimeSource([this] { return m_now; });
        m_camera.ScanAndRead();
    }
    // Clears the time source so nothing calls the lambda holding this after the fixture is gone.
    ~ScheduleCheck() override { qm::SetTimeSource({}); }

    CQuillmereDoc& Doc() { return m_camera.Doc(); }
    BOOL CheckAt(int day, int hour, int minute) {
        m_now = LocalTime(day, hour, minute);
        return Doc().CheckScheduleAndSwitch();
    }
    void AddEntry(const char* text) {
        auto entry = std::make_unique<CScheduleEntry>();
        ASSERT_TRUE(entry->FromText(text));
        Doc().m_schedule.push_back(std::move(entry));
    }

    std::time_t m_now = LocalTime(2, 12, 0);
    qm::test::ImageStoreCamera m_camera;
    CountingCapture m_capture{m_camera.Doc()};
};

TEST_F(ScheduleCheck, StartsAndStopsOnlyWhenTheScheduleChanges) {
    AddEntry("Mo, Tu, We, Th, Fr: 08:00 - 18:00"); // 2 December 2024 is a Monday
    AddEntry("Sa: 10:00 - 11:00");
    EXPECT_FALSE(CheckAt(2, 7, 0));
    EXPECT_EQ(m_capture.m_starts, 0);
    EXPECT_TRUE(CheckAt(2, 8, 30));
    EXPECT_EQ(m_capture.m_starts, 1);
    EXPECT_TRUE(Doc().m_actionHandler.IsRunning());

    // Stopped by hand, monitoring stays off until the schedule next changes.
    Doc().m_actionHandler.Stop();
    EXPECT_TRUE(CheckAt(2, 9, 0));
    EXPECT_EQ(m_capture.m_starts, 1);
    EXPECT_FALSE(Doc().m_actionHandler.IsRunning());

    EXPECT_FALSE(CheckAt(2, 18, 1));
    // Day 7 is the Saturday after the Monday of day 2. It falls inside the 10:00 - 11:00 entry, so
    // capture starts again.
    EXPECT_TRUE(CheckAt(7, 10, 30));
    EXPECT_EQ(m_capture.m_starts, 2);
    // Three checks returned TRUE, at 8:30, 9:00 and the Saturday 10:30, matching three erasing
    // repaints.
    EXPECT_EQ(m_capture.m_repaints, 3);
}

TEST_F(ScheduleCheck, AFailedStartIsTriedAgainAtTheNextCheck) {
    AddEntry("Mo: 08:00 - 18:00");
    m_capture.m_canStart = FALSE;
    // Both checks try the failing start again. Once starting works, the 8:50 check starts capture
    // and the 9:00 check finds it running.
    CheckAt(2, 8, 30);
    CheckAt(2, 8, 40);
    EXPECT_EQ(m_capture.m_starts, 2);
    m_capture.m_canStart = TRUE;
    CheckAt(2, 8, 50);
    CheckAt(2, 9, 0);
    EXPECT_EQ(m_capture.m_starts, 3);
    EXPECT_TRUE(Doc().m_actionHandler.IsRunning());
}

TEST_F(ScheduleCheck, TheSwitchStartsAndStopsMonitoring) {
    OneJoystick joystick;
    // With flags 0x11 the expected running state follows pressed, on channel 3 and on channel 0.
    // With 0x13 it is the opposite of pressed.
    struct Case {
        int flags;
        int channel;
        bool pressed; // button 1, or the X axis at 55 %
        bool running;
    } cases[] = {
        {0x11, 3, false, false}, {0x11, 3, true, true},   {0x11, 3, true, true},
        {0x11, 3, false, false}, {0x13, 3, false, true},  {0x13, 3, true, false},
        {0x11, 0, true, true},   {0x11, 0, false, false},
    };
    int step = 0;
    for (const Case& test : cases) {
        Doc().Records().Edit([&](CCameraRecordSet& records) {
            records.m_switchSettings.m_switchFlags = test.flags;
            records.m_switchSettings.m_switchChannel = test.channel;
        });
        joystick.m_state.m_buttons = test.pressed ? 1 : 0;
        // This is 55% of the span from -32767 to 32767, rounded up: 65534 times 55 is 3604370,
        // adding 99 and dividing by 100 gives 36044, so x is 3277.
        joystick.m_state.m_x = test.pressed ? -32767 + (65534 * 55 + 99) / 100 : 0;
        // No entries are added here and every check is expected to return FALSE, so the running
        // state comes from the switch alone. Each step uses a new minute.
        EXPECT_FALSE(CheckAt(2, 12, step));
        EXPECT_EQ(Doc().m_actionHandler.IsRunning() != FALSE, test.running) << "step " << step;
        ++step;
    }

    // Unplugged, the switch is ignored: monitoring stays as it is.
    joystick.m_plugged = false;
    joystick.m_state.m_buttons = 1;
    CheckAt(2, 13, 0);
    EXPECT_FALSE(Doc().m_actionHandler.IsRunning());
}

} // namespace
