#include "engine/camera_settings_fields.h"
#include "settings/gui/field_binder.h"
#include "support/collected_messages.h"

#include <climits>
#include <gtest/gtest.h>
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

    wxFrame* m_frame = new wxFrame(nullptr, wxID_ANY, "binder");
    int m_changes = 0;
    CFieldBinder m_binder{[this] { ++m_changes; }};
};

// Each number is held to its own row's range and to what its member holds; a text without a
// number reads as 0.
TEST_F(FieldBinder, NumberEditsAreHeldToTheirRowsRange) {
    wxTextCtrl* preAlarm = NewEdit();
    wxTextCtrl* quality = NewEdit();
    wxTextCtrl* textColour = NewEdit();
    m_binder.Bind(preAlarm, qm::kEventPreAlarmPictures);
    m_binder.Bind(quality, qm::kEventJpegQuality);
    m_binder.Bind(textColour, qm::kEventTextColor);
    const struct {
        const char* typed;
        int preAlarm;
        int quality;
        COLORREF textColour;
    } cases[] = {
        {"55", 55, 55, 55},
        {"5000", static_cast<int>(qm::kMaxRingPictures), qm::kMaxJpegQuality, 5000},
        {"-3", 0, 0, 0},
        {"abc", 0, 0, 0},
        {"12 images", 12, 12, 12},
        {"99999999999", static_cast<int>(qm::kMaxRingPictures), qm::kMaxJpegQuality, UINT_MAX},
    };
    for (const auto& c : cases) {
        for (wxTextCtrl* edit : {preAlarm, quality, textColour}) {
            edit->SetValue(c.typed);
        }
        CEventSettings events;
        m_binder.Read(events);
        EXPECT_EQ(events.m_preAlarmPictures, c.preAlarm) << c.typed;
        EXPECT_EQ(events.m_jpegQuality, c.quality) << c.typed;
        EXPECT_EQ(events.m_textColor, c.textColour) << c.typed;
    }
}

// The recording after motion counts milliseconds but is shown and typed in whole seconds.
TEST_F(FieldBinder, DurationsShowAsTextAndReadBackInTheirUnitWithinTheRange) {
    wxTextCtrl* checkPeriod = NewEdit();
    wxTextCtrl* startDelay = NewEdit();
    wxTextCtrl* afterMotion = NewEdit();
    m_binder.BindDuration(checkPeriod, qm::kCaptureMotionCheckPeriod, true);
    m_binder.BindDuration(startDelay, qm::kCaptureStartDelay, false);
    m_binder.BindWholeSeconds(afterMotion, qm::kCaptureRecordingAfterMotion);
    CCaptureSettings shown;
    shown.m_motionCheckPeriod = 1500;
    shown.m_startDelay = 3661;
    shown.m_recordingAfterMotion = 90999;
    m_binder.Write(shown);
    EXPECT_EQ(checkPeriod->GetValue(), "1.5 s");
    EXPECT_EQ(startDelay->GetValue(), "1 h 1 min 1 s");
    EXPECT_EQ(afterMotion->GetValue(), "1 min 30 s");

    const struct {
        const char* typed;
        int checkPeriodMs;
        int startDelaySeconds;
        DWORD afterMotionMs;
    } cases[] = {
        {"2 min 30 s", 150000, 150, 150000},
        {"0", 1, 0, 0},
        {"-5 s", 1, 0, 0},
        {"0.25 s", 250, 0, 0},
        {"2.5", 2500, 2, 2000},
        {"99999999 h", INT_MAX, INT_MAX, UINT_MAX},
    };
    for (const auto& c : cases) {
        for (wxTextCtrl* edit : {checkPeriod, startDelay, afterMotion}) {
            edit->SetValue(c.typed);
        }
        CCaptureSettings read;
        m_binder.Read(read);
        EXPECT_EQ(read.m_motionCheckPeriod, c.checkPeriodMs) << c.typed;
        EXPECT_EQ(read.m_startDelay, c.startDelaySeconds) << c.typed;
        EXPECT_EQ(read.m_recordingAfterMotion, c.afterMotionMs) << c.typed;
    }
}

// A count edit refuses what is not a whole number in its row's range, naming the edit by the
// texts beside it, while it is in use; a disabled one keeps the record's value and shows it.
TEST_F(FieldBinder, CountEditsRefuseTextOutsideTheRowsRangeWhileInUse) {
    wxTextCtrl* count = NewEdit("Save also the previous", "images");
    m_binder.BindCount(count, qm::kSwitchPreTriggerPictures);
    const struct {
        const char* typed;
        bool enabled;
        bool taken;
        int stored;
        const char* shownAfter;
    } cases[] = {
        {"12", true, true, 12, "12"},     {"1000", true, true, 1000, "1000"},
        {"1001", true, false, 6, "1001"}, {"", true, false, 6, ""},
        {"1.5", true, false, 6, "1.5"},   {"-1", true, false, 6, "-1"},
        {"1001", false, true, 6, "6"},    {"", false, true, 6, "6"},
    };
    qm::test::CollectedMessages messages;
    for (const auto& c : cases) {
        CSwitchSettings record;
        record.m_preTriggerPictures = 6;
        m_binder.Write(record);
        count->Enable(c.enabled);
        count->ChangeValue(c.typed);
        EXPECT_EQ(m_binder.TakeCounts(), c.taken) << c.typed;
        if (c.taken) {
            m_binder.Read(record);
        }
        EXPECT_EQ(record.m_preTriggerPictures, c.stored) << c.typed;
        EXPECT_EQ(count->GetValue(), c.shownAfter) << c.typed;
        const std::vector<std::string> named{
            "\"Save also the previous ... images\" takes a whole number from 0 to 1000. Please "
            "correct it."};
        EXPECT_EQ(messages.Take(), c.taken ? std::vector<std::string>{} : named) << c.typed;
    }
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
