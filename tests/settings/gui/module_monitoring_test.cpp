/*
 * Runs one parameterised test over camera a's pages in a module window opened from camera b. Each
 * case first starts or stops a's monitoring, then does one edit: viewing a page, toggling and
 * cancelling, moving to the other camera, changing the source with OK, or stopping while the
 * motion page is open. The case then flushes events and drops the window. It checks that a ends as
 * its last Start or Stop left it, that no live settings window stays on it, that its frame timer
 * runs, that b is untouched and that OK or Cancel left a's records as expected.
 */
#include "settings/gui/module_source.h"
#include "support/module_source_choice.h"
#include "support/module_window_fixture.h"

#include <chrono>
#include <wx/checkbox.h>
#include <wx/choice.h>

namespace {

using qm::test::ModuleWindowFixture;

// What the user does with camera A's pages before the window closes.
enum class Edit {
    kViewSchedule,
    kMirrorThenCancel,
    kMotionThenOtherCamera,
    kSourceChangeOk,
    kScheduleStopsMeanwhile
};

// The name labels each instance and is printed for it; monitoring picks Start or Stop before the
// window opens.
struct MonitoringCase {
    const char* name;
    bool monitoring;
    Edit edit;
};

// Lets gtest print a failing case by its name rather than as raw bytes.
void PrintTo(const MonitoringCase& c, std::ostream* out) {
    *out << c.name;
}

class ModuleMonitoring : public ModuleWindowFixture,
                         public testing::WithParamInterface<MonitoringCase> {};

TEST_P(ModuleMonitoring, EachCameraEndsAsItsLastStartOrStopLeftIt) {
    const MonitoringCase& c = GetParam();
    // Start must succeed, else the running cases would check nothing.
    if (c.monitoring) {
        ASSERT_TRUE(a->m_actionHandler.Start());
    } else {
        a->m_actionHandler.Stop();
    }
    // Taken before the window opens, so the check near the end shows that opening from b and
    // selecting b's pages leaves b's state alone.
    const bool bWasRunning = b->m_actionHandler.IsRunning();
    OpenWindowFrom(*b);
    // Follows the case's Start or Stop; only the case that stops the camera itself changes it.
    bool expected = c.monitoring;
    switch (c.edit) {
    case Edit::kViewSchedule:
        Select("Time Scheduled On/Off", a);
        Select("Image Source", b)->OnCancel();
        break;
    case Edit::kMirrorThenCancel:
        // Flipping control 1144 sets bit 4 of m_rotateMirror in the live records at once, so the
        // later check that the bit is 0 proves Cancel put the records back.
        Toggle(*Select("Image Source", a), 1144);
        EXPECT_EQ(a->Records().Capture().m_rotateMirror & 4, 4);
        Tree().GetSelectedPage()->OnCancel();
        break;
    case Edit::kMotionThenOtherCamera:
        Select("Motion Detection", a);
        // Idle handlers run for 300 ms while the motion page is shown, before a page of b is
        // selected and a must be back in its starting state.
        qm::test::RunEventsFor(std::chrono::milliseconds(300), qm::test::IdleHandlers::Run);
        Select("Capture Settings", b);
        EXPECT_EQ(a->m_actionHandler.IsRunning() != FALSE, c.monitoring)
            << "leaving the motion page returns the camera to its state";
        Tree().GetSelectedPage()->OnCancel();
        break;
    case Edit::kSourceChangeOk: {
        auto* source = dynamic_cast<CModuleSource*>(Select("Image Source", a));
        ASSERT_NE(source, nullptr);
        // The records take type 4 as soon as it is chosen; OK must then keep it, which the end of
        // the test checks.
        qm::test::ChooseSourceType(*source, 4);
        EXPECT_EQ(a->Records().Capture().m_sourceType, 4);
        source->OnOK();
        break;
    }
    case Edit::kScheduleStopsMeanwhile:
        Select("Motion Detection", a);
        // The camera stops while its motion page is open, so closing the window must not start it
        // again: the expected state becomes stopped.
        a->m_actionHandler.Stop();
        expected = false;
        Select("Image Source", b)->OnCancel();
        break;
    }
    // Three event rounds let the close run through before the window pointer is dropped and the
    // results are read.
    qm::test::RunEventRounds(3);
    m_window = nullptr;
    // IsRunning is compared with FALSE so that any nonzero value counts as running.
    EXPECT_EQ(a->m_actionHandler.IsRunning() != FALSE, expected);
    EXPECT_EQ(a->Records().Capture().m_liveSettingsWnd, nullptr)
        << "no page keeps the camera from raising alarms";
    EXPECT_TRUE(CaptureOf(*a)->IsFrameTimerRunning()) << "the live picture goes on";
    EXPECT_EQ(b->m_actionHandler.IsRunning(), bWasRunning);
    if (c.edit == Edit::kSourceChangeOk) {
        EXPECT_EQ(a->Records().Capture().m_sourceType, 4) << "OK keeps the new source";
    } else {
        EXPECT_EQ(a->Records().Capture().m_rotateMirror & 4, 0) << "Cancel restores the records";
    }
    // Leaves a stopped whatever the case did.
    a->m_actionHandler.Stop();
}

// Each edit runs with the camera both monitoring and stopped, except the stopping case, which
// needs a running camera; the lambda names each instance by its case name.
INSTANTIATE_TEST_SUITE_P(
    Cases, ModuleMonitoring,
    testing::Values(MonitoringCase{"MonitoringViewsSchedule", true, Edit::kViewSchedule},
                    MonitoringCase{"StoppedViewsSchedule", false, Edit::kViewSchedule},
                    MonitoringCase{"MonitoringMirrorCancel", true, Edit::kMirrorThenCancel},
                    MonitoringCase{"StoppedMirrorCancel", false, Edit::kMirrorThenCancel},
                    MonitoringCase{"MonitoringMotionThenB", true, Edit::kMotionThenOtherCamera},
                    MonitoringCase{"StoppedMotionThenB", false, Edit::kMotionThenOtherCamera},
                    MonitoringCase{"MonitoringSourceOk", true, Edit::kSourceChangeOk},
                    MonitoringCase{"StoppedSourceOk", false, Edit::kSourceChangeOk},
                    MonitoringCase{"ScheduleStopsMeanwhile", true, Edit::kScheduleStopsMeanwhile}),
    [](const testing::TestParamInfo<MonitoringCase>& info) { return info.param.name; });

} // namespace
