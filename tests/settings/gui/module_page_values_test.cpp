#include "engine/camera_settings_fields.h"
#include "engine/ini_file.h"
#include "platform/string_ids.h"
#include "settings/gui/module_block_view.h"
#include "settings/gui/module_bound_page.h"
#include "settings/gui/module_mail.h"
#include "settings/gui/prop_save_image.h"
#include "settings/gui/prop_sheet.h"
#include "support/collected_messages.h"
#include "support/module_window_fixture.h"

#include <functional>
#include <gtest/gtest.h>
#include <memory>
#include <string>
#include <vector>
#include <wx/checkbox.h>
#include <wx/slider.h>
#include <wx/textctrl.h>
#include <wx/weakref.h>
#include <wx/xrc/xmlres.h>

namespace {

using ModulePageValues = qm::test::ModuleWindowFixture;
using qm::test::RunEventRounds;

// One setting of a page: what the camera settings sheet stored before the window opened and
// how the page shows it, then what is typed (a check box is flipped instead) and how the camera
// file holds it once applied and saved.
struct PageValue {
    const char* item; // null: the camera's own item
    int control;
    std::function<void(CQuillmereDoc&)> storedBySheet;
    std::string shown; // a check box: "1" or "0"
    std::string typed;
    const char* section;
    const char* key;
    std::string inFile;
    std::string typedThenCancelled;
};

template <typename Row>
PageValue Value(const char* item, int control, const Row& row,
                std::function<void(CQuillmereDoc&)> storedBySheet, std::string shown,
                std::string typed, std::string inFile, std::string cancelled = "") {
    return {
        item,          control,   std::move(storedBySheet), std::move(shown),    std::move(typed),
        row.m_section, row.m_key, std::move(inFile),        std::move(cancelled)};
}

// Stores a value in a camera's live records as the sheet's OK does.
template <typename Change> std::function<void(CQuillmereDoc&)> Sheet(Change change) {
    return [change](CQuillmereDoc& doc) { doc.Records().Edit(change); };
}

std::string ShownValue(wxWindow& control) {
    if (auto* check = dynamic_cast<wxCheckBox*>(&control)) {
        return check->GetValue() ? "1" : "0";
    }
    if (auto* slider = dynamic_cast<wxSlider*>(&control)) {
        return std::to_string(slider->GetValue());
    }
    return static_cast<wxTextCtrl&>(control).GetValue().utf8_string();
}

// Types text into an edit, moves a slider or flips a check box, as the user does.
void Change(CModule& page, wxWindow& control, const std::string& text) {
    if (auto* slider = dynamic_cast<wxSlider*>(&control)) {
        slider->SetValue(std::stoi(text));
        wxCommandEvent moved(wxEVT_SLIDER, slider->GetId());
        moved.SetEventObject(slider);
        slider->GetEventHandler()->ProcessEvent(moved);
    } else if (dynamic_cast<wxCheckBox*>(&control)) {
        qm::test::ModuleWindowFixture::Toggle(page, control.GetId());
    } else {
        static_cast<wxTextCtrl&>(control).SetValue(wxString::FromUTF8(text));
    }
}

std::string InCameraFile(CQuillmereDoc& doc, const PageValue& value) {
    EXPECT_TRUE(doc.OnSaveDocument(doc.GetPathName()));
    CIniFile file;
    EXPECT_TRUE(file.Load(doc.GetPathName()));
    std::string text;
    file.ReadString(value.section, value.key, text);
    return text;
}

// Every page that edits a camera: a value the camera settings sheet stored shows on the page, a
// value typed on the page and applied reaches the camera file, and Cancel puts back the applied
// one.
TEST_F(ModulePageValues, EveryPageShowsTheSheetsValueAndKeepsWhatIsApplied) {
    const PageValue values[] = {
        Value(nullptr, 1004, qm::kCaptureStartDelay,
              Sheet([](CCameraRecordSet& r) { r.m_captureSettings.m_startDelay = 7; }), "7 s", "12",
              "12", "30"),
        Value(
            nullptr, 1001, qm::kDocAutoStart, [](CQuillmereDoc& doc) { doc.m_autoStart = TRUE; },
            "1", "", "0"),
        Value("Scheduled Capturing", 1001, qm::kEventTimerPictures,
              Sheet([](CCameraRecordSet& r) { r.m_eventSettings.m_timerPictures = FALSE; }), "0",
              "", "1"),
        Value("Scheduled Capturing", 1002, qm::kEventTimerPeriod,
              Sheet([](CCameraRecordSet& r) { r.m_eventSettings.m_timerPeriod = 2500; }), "2.5 s",
              "7", "7.000000", "9"),
        Value("Scheduled Capturing", 1004, qm::kEventTimerPicturesKept,
              Sheet([](CCameraRecordSet& r) { r.m_eventSettings.m_timerPicturesKept = 30; }), "30",
              "3", "3", "8"),
        Value("Save Image", 1003, qm::kEventPostAlarmPictures,
              Sheet([](CCameraRecordSet& r) { r.m_eventSettings.m_postAlarmPictures = 4; }), "4",
              "6", "6", "9"),
        Value("Save Image", 1011, qm::kCaptureInactivityOn,
              Sheet([](CCameraRecordSet& r) { r.m_captureSettings.m_inactivityOn = TRUE; }), "1",
              "", "0"),
        Value("AVI Settings", 1001, qm::kCaptureAlarmRecording,
              Sheet([](CCameraRecordSet& r) { r.m_captureSettings.m_alarmRecording = TRUE; }), "1",
              "", "0"),
        Value("Capture Settings", 1193, qm::kEventJpegQuality,
              Sheet([](CCameraRecordSet& r) { r.m_eventSettings.m_jpegQuality = 55; }), "55", "80",
              "80", "20"),
        Value("Email Settings", 1061, qm::kEventMailSubject,
              Sheet([](CCameraRecordSet& r) { r.m_eventSettings.m_mailSubject = "Door"; }), "Door",
              "Yard alert", "Yard alert", "Other"),
        Value("Message", 1008, qm::kEventNetSendText,
              Sheet([](CCameraRecordSet& r) { r.m_eventSettings.m_netSendText = "Hello"; }),
              "Hello", "Intruder", "Intruder", "Other"),
        Value("Run Program", 1004, qm::kEventProgram,
              Sheet([](CCameraRecordSet& r) { r.m_eventSettings.m_program = "/bin/true"; }),
              "/bin/true", "/usr/bin/logger", "/usr/bin/logger", "/bin/false"),
        Value("Upload Scheduler", 1001, qm::kUploadUploadOn,
              Sheet([](CCameraRecordSet& r) { r.m_uploadSettings.m_uploadOn = TRUE; }), "1", "",
              "0"),
        Value("Upload Contents", 1009, qm::kHtmlPageName,
              Sheet([](CCameraRecordSet& r) { r.m_htmlSettings.m_pageName = "cam.htm"; }),
              "cam.htm", "door.htm", "door.htm", "other.htm"),
        Value("Upload Destination", 1008, qm::kUploadServer,
              Sheet([](CCameraRecordSet& r) { r.m_uploadSettings.m_server = "/srv/upload"; }),
              "/srv/upload", "ftp://example.org", "ftp://example.org", "/srv/other"),
        Value("Others", 1005, qm::kEventSoundFile,
              Sheet([](CCameraRecordSet& r) { r.m_eventSettings.m_soundFile = "/tmp/a.wav"; }),
              "/tmp/a.wav", "/tmp/b.wav", "/tmp/b.wav", "/tmp/c.wav"),
        Value("Others", 1008, qm::kEventMinimizeForeground,
              Sheet([](CCameraRecordSet& r) { r.m_eventSettings.m_minimizeForeground = FALSE; }),
              "0", "", "1"),
    };
    for (const PageValue& value : values) {
        const std::string name =
            std::string(value.item ? value.item : "camera") + " " + std::to_string(value.control);
        value.storedBySheet(*a);
        OpenWindowFrom(*b);
        CModule* page = Select(value.item ? value.item : a->GetTitle(), value.item ? a : nullptr);
        ASSERT_NE(page, nullptr) << name;
        wxWindow* control = page->FindWindow(value.control);
        ASSERT_NE(control, nullptr) << name;
        EXPECT_EQ(ShownValue(*control), value.shown) << name;

        Change(*page, *control, value.typed);
        EXPECT_TRUE(page->FindWindow(CModule::IDC_APPLY)->IsEnabled()) << name;
        page->OnApply();
        EXPECT_EQ(InCameraFile(*a, value), value.inFile) << name;

        Change(*page, *control, value.typedThenCancelled);
        page->OnCancel();
        RunEventRounds(3);
        m_window = nullptr;
        EXPECT_EQ(InCameraFile(*a, value), value.inFile) << name << ": Cancel restores";
    }
}

// The camera settings sheet itself and the module window show one value: a period typed on the
// sheet's Save Image page shows on "Scheduled Capturing", and one applied there shows on the
// sheet.
TEST_F(ModulePageValues, TheCameraSheetAndThePageShowEachOthersValue) {
    auto typeOnSheet = [this](const wxString& period) {
        CPropSheet sheet(a, IDS_SETTINGS, m_frame, 0);
        sheet.Show();
        EXPECT_TRUE(sheet.SetActivePage(2));
        auto* edit =
            static_cast<wxTextCtrl*>(sheet.m_pPropSaveImage->FindWindow(XRCID("IDC_PERIOD")));
        const wxString shown = edit->GetValue();
        if (!period.empty()) {
            edit->SetValue(period);
        }
        EXPECT_TRUE(sheet.PressOk());
        return shown.utf8_string();
    };
    typeOnSheet("7 s");
    OpenWindowFrom(*b);
    CModule* page = Select("Scheduled Capturing", a);
    ASSERT_NE(page, nullptr);
    auto* period = static_cast<wxTextCtrl*>(page->FindWindow(1002));
    EXPECT_EQ(period->GetValue(), "7.0 s");
    period->SetValue("9");
    page->OnOK();
    RunEventRounds(3);
    m_window = nullptr;
    EXPECT_EQ(typeOnSheet(""), "9.0 s");
}

// Each block of the diagram opens a page of its subject.
TEST_F(ModulePageValues, EveryBlockOpensThePageOfItsSubject) {
    OpenWindowFrom(*a);
    const std::pair<int, const char*> blocks[] = {
        {1011, "Image Source"},    {1012, "Motion Detection"}, {1013, "External Trigger"},
        {1015, "Save Image"},      {1016, "Run Program"},      {1017, "Upload"},
        {1018, "Others"},          {1019, "Message"},          {1020, "Email"},
        {1022, "Scheduled"},       {1023, "Upload"},           {1024, "Time Scheduled"},
        {1025, "Extern Switched"},
    };
    for (const auto& [id, subject] : blocks) {
        const RECT r = CBlockView::GetBlockRect(id);
        m_window->GetBlockView()->OnLButtonDown(
            POINT{(r.left + r.right) / 2, (r.top + r.bottom) / 2});
        RunEventRounds(1);
        EXPECT_NE(Caption().find(subject), std::string::npos) << id << ": " << Caption();
    }
}

// A setting a page cannot hold is reached through the camera settings sheet, opened on its
// page: what was typed before is applied first, and what the sheet stores shows on the pages,
// stays when the window is cancelled and is not overwritten by a later Apply.
TEST_F(ModulePageValues, TheSheetOpenedFromAPageStartsFromItAndIsKept) {
    int sheetPage = -1;
    std::string serverInSheet;
    SettingsWindows windows = GetSettingsWindows();
    windows.cameraSettings = [&](CQuillmereDoc& doc, wxWindow*, int firstPage) {
        sheetPage = firstPage;
        serverInSheet = doc.Records().Upload().m_server;
        doc.Records().Edit([](CCameraRecordSet& r) { r.m_uploadSettings.m_server = "/srv/sheet"; });
        doc.m_schedule.push_back(std::make_unique<CScheduleEntry>());
        doc.m_schedule.push_back(std::make_unique<CScheduleEntry>());
    };
    InstallSettingsWindows(windows);
    OpenWindowFrom(*a);
    // The schedule page holds a working copy of the schedule from here on.
    ASSERT_NE(Select("Time Scheduled On/Off", a), nullptr);
    CModule* page = Select("Upload Destination", a);
    ASSERT_NE(page, nullptr);
    static_cast<wxTextCtrl*>(page->FindWindow(1008))->SetValue("/srv/typed");
    wxCommandEvent click(wxEVT_BUTTON, CModuleBoundPage::IDC_OPEN_SHEET);
    page->FindWindow(CModuleBoundPage::IDC_OPEN_SHEET)->ProcessWindowEvent(click);
    EXPECT_EQ(CPropSheet::GetManualPage(sheetPage), ManualPage::kHtmlUploadDialIn);
    EXPECT_EQ(serverInSheet, "/srv/typed");
    EXPECT_EQ(static_cast<wxTextCtrl*>(page->FindWindow(1008))->GetValue(), "/srv/sheet");
    Toggle(*page, 1001);
    page->OnApply();
    EXPECT_EQ(a->m_schedule.size(), 2u) << "the schedule page's copy follows the sheet";
    page->OnCancel();
    RunEventRounds(3);
    m_window = nullptr;
    EXPECT_EQ(a->Records().Upload().m_server, "/srv/sheet");
}

// Letters in a page's number or duration edit: Apply and OK name the edit with its range and
// stop, the window stays open, and the camera keeps (and its file holds) what it had.
TEST_F(ModulePageValues, ApplyAndOkRefuseLettersInANumberFieldAndStoreNothing) {
    const struct {
        PageValue value;
        const char* message;
    } cases[] = {
        {Value("Save Image", 1003, qm::kEventPostAlarmPictures,
               Sheet([](CCameraRecordSet& r) { r.m_eventSettings.m_postAlarmPictures = 4; }), "4",
               "abc", "4"),
         "\"Save also the following ... images\" takes a whole number from 0 to 1000000. Please "
         "correct it."},
        {Value("Scheduled Capturing", 1002, qm::kEventTimerPeriod,
               Sheet([](CCameraRecordSet& r) { r.m_eventSettings.m_timerPeriod = 2500; }), "2.5 s",
               "soon", "2.500000"),
         "\"Save image periodical (WebCam) every\" takes a duration from 0.01 s to 24 h, such as "
         "\"1 min 30 s\". Please "
         "correct it."},
        // The label's own spaces before the edit do not reach the message.
        {Value("Scheduled Capturing", 1004, qm::kEventTimerPicturesKept,
               Sheet([](CCameraRecordSet& r) {
                   r.m_eventSettings.m_timerPictures = TRUE;
                   r.m_eventSettings.m_limitTimerPictures = TRUE;
                   r.m_eventSettings.m_timerPicturesKept = 12;
               }),
               "12", "abc", "12"),
         "\"Keep only the latest ... images\" takes a whole number from 0 to 1000000. Please "
         "correct it."},
        {Value("Email Settings", CModuleMailSettings::IDC_ATTACH_COUNT, qm::kEventPicturesPerMail,
               Sheet([](CCameraRecordSet& r) {
                   r.m_eventSettings.m_sendMail = TRUE;
                   r.m_eventSettings.m_picturesPerMail = 3;
               }),
               "3", "x", "3"),
         "\"Attach max ... images\" takes a whole number from 1 to 100000. Please correct it."},
        // Fields the camera takes only on Apply are checked there as well.
        {Value("Capture Settings", 1188, qm::kEventMaximumAge, Sheet([](CCameraRecordSet& r) {
                   r.m_eventSettings.m_deleteByAge = TRUE;
                   r.m_eventSettings.m_maximumAge = 30;
               }),
               "30", "abc", "30"),
         "\"Delete files older than ... days\" takes a whole number from 0 to 36500. Please "
         "correct it."},
        {Value("External Trigger", 1106, qm::kSwitchTriggerPicturesKept,
               Sheet([](CCameraRecordSet& r) {
                   r.m_switchSettings.m_triggerFlags = 1;
                   r.m_switchSettings.m_triggerPicturesKept = 5;
               }),
               "5", "abc", "5"),
         "\"Keep only the latest ... images\" takes a whole number from 0 to 1000000. Please "
         "correct it."},
    };
    qm::test::CollectedMessages messages;
    for (const auto& [value, message] : cases) {
        const std::string name = std::string(value.item) + " " + std::to_string(value.control);
        value.storedBySheet(*a);
        OpenWindowFrom(*b);
        const wxWeakRef<CConfigFrame> window(m_window);
        CModule* page = Select(value.item, a);
        ASSERT_NE(page, nullptr) << name;
        wxWindow* control = page->FindWindow(value.control);
        ASSERT_NE(control, nullptr) << name;
        EXPECT_EQ(ShownValue(*control), value.shown) << name;

        Change(*page, *control, value.typed);
        EXPECT_FALSE(page->OnApply()) << name;
        page->OnOK();
        RunEventRounds(3);
        ASSERT_TRUE(window) << name << ": OK closed the window";
        EXPECT_EQ(messages.Take(), (std::vector<std::string>{message, message})) << name;
        EXPECT_EQ(InCameraFile(*a, value), value.inFile) << name;

        page->OnCancel();
        RunEventRounds(3);
        m_window = nullptr;
    }
}

} // namespace
