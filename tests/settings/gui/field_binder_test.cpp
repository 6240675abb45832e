#include "engine/camera_settings_fields.h"
#include "platform/user_services.h"
#include "settings/gui/field_binder.h"
#include "support/collected_messages.h"
#include "support/gui_events.h"

#include <climits>
#include <gtest/gtest.h>
#include <optional>
#include <string>
#include <utility>
#include <vector>
#include <wx/checkbox.h>
#include <wx/choice.h>
#include <wx/frame.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>

namespace {

class FieldBinder : public ::testing::Test {
protected:
    void TearDown() override { m_frame->Destroy(); }

    wxTextCtrl* NewEdit(const char* before = "", const char* after = "") {
        new wxStaticText(m_frame, wxID_ANY, before);
        auto* edit = new wxTextCtrl(m_frame, wxID_ANY);
        new wxStaticText(m_frame, wxID_ANY, after);
        return edit;
    }
    wxCheckBox* NewCheck() { return new wxCheckBox(m_frame, wxID_ANY, "check"); }
    // A duration edit ("every") and a count edit ("Save also the previous ... images"), bound
    // and showing a new record's values.
    std::pair<wxTextCtrl*, wxTextCtrl*> PeriodAndCount() {
        wxTextCtrl* period = NewEdit("every");
        wxTextCtrl* count = NewEdit("Save also the previous", "images");
        m_binder.BindDuration(period, qm::kEventTimerPeriod, true);
        m_binder.Bind(count, qm::kEventPreAlarmPictures);
        m_binder.Write(CEventSettings{});
        return {period, count};
    }

    wxFrame* m_frame = new wxFrame(nullptr, wxID_ANY, "binder");
    int m_changes = 0;
    CFieldBinder m_binder{[this] { ++m_changes; }};
};

const char* const kPreAlarmMessage = "\"Save also the previous ... images\" takes a whole number "
                                     "from 0 to 1000. Please correct it.";
const char* const kPeriodMessage =
    "\"every\" takes a duration from 0.01 s to 24 h, such as \"1 min "
    "30 s\". Please correct it.";

// A number or duration edit gives the record only a value typed in the row's range. Any other
// text leaves the record's value (a live page reads while the user types), and OK or Apply
// (TakeCounts) name the edit by the texts beside it with the range it takes.
TEST_F(FieldBinder, NumberAndDurationEditsTakeOnlyValuesInTheirRange) {
    wxTextCtrl* preAlarm = NewEdit("Save also the previous", "images");
    wxTextCtrl* period = NewEdit("every");
    m_binder.Bind(preAlarm, qm::kEventPreAlarmPictures);
    m_binder.BindDuration(period, qm::kEventTimerPeriod, true);
    const struct {
        wxTextCtrl* edit;
        const char* typed;
        std::optional<int> stored;
    } cases[] = {
        {preAlarm, "0", 0},
        {preAlarm, "1000", 1000},
        {preAlarm, " 12 ", 12},
        {preAlarm, "1001", std::nullopt},
        {preAlarm, "-5", std::nullopt},
        {preAlarm, "abc", std::nullopt},
        {preAlarm, "", std::nullopt},
        {preAlarm, "12 images", std::nullopt},
        {preAlarm, "99999999999", std::nullopt},
        {period, "1.5", 1500},
        {period, "0.01 s", 10},
        {period, "24 h", 86400000},
        {period, "0,5 s", 500},
        {period, "2 min 30 s", 150000},
        {period, "0.009", std::nullopt},
        {period, "25 h", std::nullopt},
        {period, "-5", std::nullopt},
        {period, "abc", std::nullopt},
        {period, "", std::nullopt},
    };
    qm::test::CollectedMessages messages;
    for (const auto& c : cases) {
        CEventSettings events;
        events.m_preAlarmPictures = 7;
        events.m_timerPeriod = 3000;
        m_binder.Write(events);
        c.edit->ChangeValue(c.typed);
        m_binder.Read(events);
        EXPECT_EQ(m_binder.TakeCounts(), c.stored.has_value()) << c.typed;
        const int read = c.edit == preAlarm ? events.m_preAlarmPictures : events.m_timerPeriod;
        EXPECT_EQ(read, c.stored.value_or(c.edit == preAlarm ? 7 : 3000)) << c.typed;
        const std::vector<std::string> named{c.edit == preAlarm ? kPreAlarmMessage
                                                                : kPeriodMessage};
        EXPECT_EQ(messages.Take(), c.stored ? std::vector<std::string>{} : named) << c.typed;
    }
}

// What the edits show, and that a text the user did not change gives back the value written,
// even one outside what may be typed (an older camera file's), and a disabled edit with a wrong
// text shows it again instead of stopping OK.
TEST_F(FieldBinder, UntouchedAndDisabledEditsKeepTheRecordsValue) {
    wxTextCtrl* checkPeriod = NewEdit();
    wxTextCtrl* startDelay = NewEdit();
    wxTextCtrl* afterMotion = NewEdit();
    m_binder.BindDuration(checkPeriod, qm::kCaptureMotionCheckPeriod, true);
    m_binder.BindDuration(startDelay, qm::kCaptureStartDelay, false);
    m_binder.BindWholeSeconds(afterMotion, qm::kCaptureRecordingAfterMotion);
    CCaptureSettings shown;
    shown.m_motionCheckPeriod = 5;
    shown.m_startDelay = 3 * 86400;
    shown.m_recordingAfterMotion = 90999;
    m_binder.Write(shown);
    EXPECT_EQ(checkPeriod->GetValue(), "0.005 s");
    EXPECT_EQ(startDelay->GetValue(), "72 h ");
    EXPECT_EQ(afterMotion->GetValue(), "1 min 30 s");
    CCaptureSettings read;
    EXPECT_TRUE(m_binder.TakeCounts());
    m_binder.Read(read);
    EXPECT_EQ(read.m_motionCheckPeriod, 5);
    EXPECT_EQ(read.m_startDelay, 3 * 86400);
    EXPECT_EQ(read.m_recordingAfterMotion, 90999u);

    startDelay->ChangeValue("soon");
    startDelay->Disable();
    afterMotion->ChangeValue("2.5");
    EXPECT_TRUE(m_binder.TakeCounts());
    EXPECT_EQ(startDelay->GetValue(), "72 h ");
    m_binder.Read(read);
    EXPECT_EQ(read.m_startDelay, 3 * 86400);
    EXPECT_EQ(read.m_recordingAfterMotion, 2000u);
}

// Leaving an edit shows what was typed in the edit's own format; it never rewrites the text
// while the user types.
TEST_F(FieldBinder, LeavingAnEditShowsTheTypedValueInItsFormat) {
    const auto [period, count] = PeriodAndCount();
    const struct {
        wxTextCtrl* edit;
        const char* typed;
        const char* shownAfter;
    } cases[] = {
        {period, "1.5", "1.5 s"}, {period, "90", "1 min 30.0 s"},
        {period, "abc", "abc"},   {count, " 12", "12"},
        {count, "+3", "3"},       {count, "x", "x"},
    };
    m_frame->Show();
    for (const auto& c : cases) {
        c.edit->SetValue(c.typed);
        EXPECT_EQ(c.edit->GetValue(), c.typed);
        wxFocusEvent left(wxEVT_KILL_FOCUS, c.edit->GetId());
        left.SetEventObject(c.edit);
        c.edit->ProcessWindowEvent(left);
        qm::test::RunEventRounds(2);
        EXPECT_EQ(c.edit->GetValue(), c.shownAfter) << c.typed;
    }
}

// The user leaves one wrong edit for another wrong one: the edit left is named once and gets
// the focus back; the other, which loses the focus to it, is not named in turn (that would hand
// the focus and a message back and forth without end).
TEST_F(FieldBinder, LeavingOneWrongEditForAnotherNamesOnlyTheOneLeft) {
    const auto [period, count] = PeriodAndCount();
    m_frame->Show();
    period->ChangeValue("abc");
    count->ChangeValue("x");
    // A second message ends the exchange (a disabled edit is named no more), so that a fault
    // shows as a count of messages instead of a test that never ends.
    std::vector<std::string> messages;
    qm::InstallUserServices({.messageBox = [&](const std::string& text, UINT) {
        messages.push_back(text);
        if (messages.size() > 1) {
            period->Disable();
            count->Disable();
        }
        return qm::IDOK;
    }});

    count->SetFocus();
    wxFocusEvent left(wxEVT_KILL_FOCUS, period->GetId());
    left.SetEventObject(period);
    period->ProcessWindowEvent(left);
    qm::test::RunEventRounds(5);
    EXPECT_EQ(messages, std::vector<std::string>{kPeriodMessage});
    EXPECT_EQ(wxWindow::FindFocus(), period);

    // What the display delivers when the focus goes back, whether or not it did so already.
    wxFocusEvent givenBack(wxEVT_KILL_FOCUS, count->GetId());
    givenBack.SetEventObject(count);
    count->ProcessWindowEvent(givenBack);
    qm::test::RunEventRounds(5);
    EXPECT_EQ(messages, std::vector<std::string>{kPeriodMessage});
    EXPECT_EQ(wxWindow::FindFocus(), period);
    qm::InstallUserServices({});
}

// A list of the picture formats: a value without an entry chooses none, and while none is
// chosen the record keeps its value; a choice of the user's is a change.
TEST_F(FieldBinder, ListsChooseTheValuesEntryAndNoChoiceKeepsTheRecords) {
    auto* formats = new wxChoice(m_frame, wxID_ANY);
    for (const char* format : {"BMP", "JPG", "PNG"}) {
        formats->Append(format);
    }
    m_binder.BindChoice(formats, qm::kEventImageType);
    const struct {
        int stored;
        int chosen;
    } cases[] = {{0, 0}, {2, 2}, {3, wxNOT_FOUND}, {-1, wxNOT_FOUND}};
    for (const auto& c : cases) {
        CEventSettings events;
        events.m_imageType = c.stored;
        m_binder.Write(events);
        EXPECT_EQ(formats->GetSelection(), c.chosen) << c.stored;
        m_binder.Read(events);
        EXPECT_EQ(events.m_imageType, c.stored) << c.stored;
    }
    EXPECT_EQ(m_changes, 0);

    formats->SetSelection(1);
    wxCommandEvent choose(wxEVT_CHOICE, formats->GetId());
    choose.SetEventObject(formats);
    choose.SetInt(1);
    formats->ProcessWindowEvent(choose);
    EXPECT_EQ(m_changes, 1);
    CEventSettings events;
    events.m_imageType = 0;
    m_binder.Read(events);
    EXPECT_EQ(events.m_imageType, 1);
}

// The user's edits mark the page changed; filling the controls from a record does not.
TEST_F(FieldBinder, EditsOfBoundControlsReportAChangeAndWritingReportsNone) {
    wxTextCtrl* subject = NewEdit();
    wxCheckBox* sendMail = NewCheck();
    wxTextCtrl* hold = NewEdit();
    wxTextCtrl* timer = NewEdit();
    m_binder.Bind(subject, qm::kEventMailSubject);
    m_binder.Bind(sendMail, qm::kEventSendMail);
    m_binder.BindCount(hold, qm::kSwitchTriggerHold);
    m_binder.BindDuration(timer, qm::kEventTimerPeriod, true);
    CEventSettings events;
    events.m_mailSubject = "Motion at &CameraName&";
    events.m_sendMail = TRUE;
    m_binder.Write(events);
    m_binder.Write(CSwitchSettings{});
    EXPECT_EQ(m_changes, 0);
    EXPECT_EQ(subject->GetValue(), "Motion at &CameraName&");
    EXPECT_TRUE(sendMail->GetValue());

    subject->SetValue("Alarm");
    hold->SetValue("4");
    timer->SetValue("2 s");
    sendMail->SetValue(false);
    wxCommandEvent click(wxEVT_CHECKBOX, sendMail->GetId());
    click.SetEventObject(sendMail);
    sendMail->ProcessWindowEvent(click);
    EXPECT_EQ(m_changes, 4);
    m_binder.Read(events);
    EXPECT_EQ(events.m_mailSubject, "Alarm");
    EXPECT_EQ(events.m_sendMail, FALSE);
    EXPECT_EQ(events.m_timerPeriod, 2000);
}

// Write and Read touch only the controls bound to rows of the record they are given.
TEST_F(FieldBinder, EachRecordTypeReachesOnlyItsOwnControls) {
    wxTextCtrl* imageDir = NewEdit();
    wxTextCtrl* days = NewEdit();
    m_binder.Bind(imageDir, qm::kCaptureImageDir);
    m_binder.Bind(days, qm::kEventMaximumAge);
    CCaptureSettings capture;
    capture.m_imageDir = "/srv/door/";
    m_binder.Write(capture);
    EXPECT_EQ(imageDir->GetValue(), "/srv/door/");
    EXPECT_EQ(days->GetValue(), "");

    days->SetValue("14");
    CCaptureSettings readCapture;
    m_binder.Read(readCapture);
    EXPECT_EQ(readCapture.m_imageDir, "/srv/door/");
    EXPECT_EQ(readCapture.m_motionCheckPeriod, CCaptureSettings{}.m_motionCheckPeriod);
    CEventSettings events;
    m_binder.Read(events);
    EXPECT_EQ(events.m_maximumAge, 14);
}

} // namespace
