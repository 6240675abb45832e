/*
 * Drives the module settings window through its fixture: each test opens it with OpenWindowFrom,
 * picks a page with Select, changes controls by id, then calls OnApply, OnCancel, OnOK or OnGo and
 * checks the camera records, their backups, the capture, the schedule and the files on disk. After
 * OnCancel or OnOK the tests run event rounds and clear m_window. TypeKeyByKey feeds text one
 * character at a time, so every partial value reaches the page as a change of its own.
 * AddSavedPicture writes a real picture file and counts it into a camera's images, so retention
 * limits have something to act on.
 */
#include "engine/image_entry.h"
#include "imaging/image.h"
#include "settings/gui/module_capture.h"
#include "settings/gui/module_source.h"
#include "settings/gui/module_time_switch.h"
#include "settings/gui/schedule_editor.h"
#include "support/collected_messages.h"
#include "support/module_source_choice.h"
#include "support/module_window_fixture.h"

#include <chrono>
#include <ctime>
#include <filesystem>
#include <string>
#include <vector>
#include <wx/checkbox.h>
#include <wx/choice.h>
#include <wx/listctrl.h>
#include <wx/textctrl.h>

namespace {

using namespace std::chrono_literals;
using ModuleApply = qm::test::ModuleWindowFixture;
using qm::test::IdleHandlers;
using qm::test::RunEventRounds;
using qm::test::RunEventsFor;

// Types text into an edit one key at a time, each keystroke a change of its own; with a pause,
// the program runs on between the keys as it does while a user types.
void TypeKeyByKey(CModule& page, int id, const std::string& text,
                  std::chrono::milliseconds pause = 0ms) {
    // A failed ASSERT here only returns from this helper; the calling test goes on, with nothing
    // typed.
    auto* edit = dynamic_cast<wxTextCtrl*>(page.FindWindow(id));
    ASSERT_NE(edit, nullptr);
    // Emptying the edit first makes the typed text the whole value, and with a pause the empty
    // value is itself seen for a while, as "" on the way to "30".
    edit->SetValue("");
    RunEventsFor(pause, IdleHandlers::Run);
    for (char c : text) {
        // AppendText raises a text event for each character, so "30" reaches the page as "3" and
        // then as "30".
        edit->AppendText(wxString(c));
        RunEventsFor(pause, IdleHandlers::Run);
    }
}

TEST_F(ModuleApply, CancelRestoresApplyKeepsAndAnUntouchedCameraIsLeftAlone) {
    // Kept to show later that cancelling changes nothing in b's records.
    const std::string bDevice = b->Records().Capture().m_deviceName;
    OpenWindowFrom(*b);
    CModule* source = Select("Image Source", a);
    Toggle(*source, 1144);
    EXPECT_TRUE(source->FindWindow(CModule::IDC_APPLY)->IsEnabled());
    // Apply copies the change into the backup that Cancel returns to, and marks the document
    // modified.
    source->OnApply();
    EXPECT_FALSE(a->m_settingsChanged);
    EXPECT_TRUE(a->IsModified());
    EXPECT_EQ(a->Records().CaptureBackup().m_rotateMirror & 4, 4);
    Toggle(*source, 1062);
    EXPECT_EQ(a->Records().Capture().m_rotateMirror & 8, 8);
    // Frame count taken before Cancel, so a later rise shows b's capture kept running.
    const std::uint64_t bFrames = CaptureOf(*b)->GetFrameNumber();
    source->OnCancel();
    RunEventRounds(3);
    m_window = nullptr;
    // The mask 12 covers both toggled bits: 4 was applied and stays, while 8 came after Apply and
    // is undone, giving 4.
    EXPECT_EQ(a->Records().Capture().m_rotateMirror & 12, 4)
        << "Cancel undoes only what came after Apply";
    EXPECT_EQ(b->Records().Capture().m_deviceName, bDevice);
    EXPECT_TRUE(CaptureOf(*b)->IsFrameTimerRunning()) << "B reported no change and was not stopped";
    // A loaded machine takes its time for the next frame: waited for, within a bound.
    for (int waited = 0; waited < 10000 && CaptureOf(*b)->GetFrameNumber() == bFrames;
         waited += 50) {
        RunEventsFor(50ms, IdleHandlers::Run);
    }
    EXPECT_NE(CaptureOf(*b)->GetFrameNumber(), bFrames);
}

TEST_F(ModuleApply, ApplyOfAnotherPageLeavesAScheduleNeverShown) {
    b->m_schedule.push_back(std::make_unique<CScheduleEntry>());
    OpenWindowFrom(*b);
    // The page shown on opening is changed and applied while the schedule page has not been shown
    // yet.
    Toggle(*Tree().GetSelectedPage(), 1144);
    Tree().GetSelectedPage()->OnApply();
    EXPECT_EQ(b->m_schedule.size(), 1u) << "the schedule page never made its working copy";
    Select("Time Scheduled On/Off", b);
    EXPECT_TRUE(b->m_settingsChanged) << "showing the schedule marks the camera edited";
    Tree().GetSelectedPage()->OnApply();
    EXPECT_EQ(b->m_schedule.size(), 1u) << "the working copy holds the same entry";
}

// The module window's schedule takes only times of the day, as the camera sheet's does: a wrong
// one is named at Apply, which then changes nothing.
TEST_F(ModuleApply, ScheduleTimeEditTakesOnlyATimeOfTheDay) {
    auto entry = std::make_unique<CScheduleEntry>();
    ASSERT_TRUE(entry->FromText("Sa: 08:00 - 18:00"));
    b->m_schedule.push_back(std::move(entry));
    OpenWindowFrom(*b);
    auto* page = dynamic_cast<CModuleTimeSwitch*>(Select("Time Scheduled On/Off", b));
    ASSERT_NE(page, nullptr);
    CScheduleEditor& editor = *page->GetEditor();
    // Row 0 is chosen so the start edit below belongs to the one entry; the rounds let the choice
    // be handled first.
    static_cast<wxListCtrl*>(editor.FindWindow(CScheduleEditor::IDC_LIST))
        ->SetItemState(0, wxLIST_STATE_SELECTED, wxLIST_STATE_SELECTED);
    RunEventRounds(2);
    auto* start = static_cast<wxTextCtrl*>(editor.FindWindow(CScheduleEditor::IDC_START));
    qm::test::CollectedMessages messages;
    // "25:99" is out of range and "ab" is no time: each must give exactly one message and leave
    // the entry untouched.
    for (const char* typed : {"25:99", "ab"}) {
        start->SetValue(typed);
        page->OnApply();
        EXPECT_EQ(messages.Take(),
                  std::vector<std::string>{"\"Start\" takes a time of the day from 00:00 to 24:00, "
                                           "such as \"07:30\". Please correct it."})
            << typed;
        EXPECT_EQ(b->m_schedule[0]->ToText(), "Sa: 08:00 - 18:00") << typed;
    }
    start->SetValue("07:30");
    page->OnApply();
    EXPECT_TRUE(messages.Take().empty());
    // Only the start changes; the day and the end are kept.
    EXPECT_EQ(b->m_schedule[0]->ToText(), "Sa: 07:30 - 18:00");
}

TEST_F(ModuleApply, RevertedSourceReopensUnlessItIsNoneOrLetGoWhileStopped) {
    // For each case: the source type and disconnect flag in the records before the window opens,
    // and whether the source is open again after Cancel.
    struct Case {
        int backupType;
        BOOL disconnect;
        bool reopened;
    };
    for (const Case& c : {Case{2, FALSE, true}, Case{2, TRUE, false}, Case{0, FALSE, false}}) {
        a->Records().Edit([&](CCameraRecordSet& records) {
            records.m_captureSettings.m_sourceType = c.backupType;
            records.m_captureSettings.m_disconnectIfStopped = c.disconnect;
        });
        // The camera is stopped, so the disconnect flag decides whether the source stays closed.
        a->m_actionHandler.Stop();
        OpenWindowFrom(*b);
        auto* source = dynamic_cast<CModuleSource*>(Select("Image Source", a));
        ASSERT_NE(source, nullptr);
        // Switching to type 4 and cancelling must bring back backupType.
        qm::test::ChooseSourceType(*source, 4);
        source->OnCancel();
        RunEventRounds(3);
        m_window = nullptr;
        EXPECT_EQ(a->Records().Capture().m_sourceType, c.backupType);
        EXPECT_EQ(CaptureOf(*a)->IsSourceOpen() != FALSE, c.reopened)
            << c.backupType << " " << c.disconnect;
    }
    // The last case leaves type 0; after the loop the records are set back to type 2 with the flag
    // off.
    a->Records().Edit([&](CCameraRecordSet& records) {
        records.m_captureSettings.m_sourceType = 2;
        records.m_captureSettings.m_disconnectIfStopped = FALSE;
    });
}

TEST_F(ModuleApply, SubFolderTemplateTypedKeyByKeyMakesNoFolderNodeOrFile) {
    OpenWindowFrom(*b);
    auto* capture = dynamic_cast<CModuleCapture*>(Select("Capture Settings", a));
    ASSERT_NE(capture, nullptr);
    RunEventsFor(300ms, IdleHandlers::Run);
    const std::filesystem::path images = m_dir / "AImages";
    // Every path under AImages, or none while the folder does not exist.
    auto entries = [&] {
        std::vector<std::string> names;
        if (std::filesystem::exists(images)) {
            for (const auto& entry : std::filesystem::recursive_directory_iterator(images)) {
                names.push_back(entry.path().string());
            }
        }
        return names;
    };
    const auto before = entries();
    const size_t folders = a->GetFolders().size();
    // Partial templates such as "&Cur" pass by on the way; none may create a folder, a file or an
    // entry in GetFolders.
    TypeKeyByKey(*capture, 1007, "&CurrentTime%y%m%d&/");
    EXPECT_EQ(entries(), before);
    EXPECT_EQ(a->GetFolders().size(), folders);
    // Where pictures go reaches the camera on Apply.
    capture->OnApply();
    EXPECT_EQ(a->Records().Capture().m_subFolderTemplate, "&CurrentTime%y%m%d&/");
}

// A picture of camera A saved at a time of our choosing, counted as the alarm engine counts it.
CImageEntry* AddSavedPicture(CQuillmereDoc& camera, int eventType, std::time_t time) {
    auto picture = std::make_unique<CImage>();
    picture->Create(16, 16, 24, -1);
    auto entry = std::make_unique<CImageEntry>();
    // nullptr on any failure, which callers catch with ASSERT_NE.
    if (!entry->InitNew(&camera, nullptr, time, eventType, 0)) {
        return nullptr;
    }
    entry->SetImage(std::move(picture));
    if (!entry->Save(FMT_JPG)) {
        return nullptr;
    }
    // Taken before the move: the entry object itself stays in place, so the pointer stays valid
    // while the camera holds it.
    CImageEntry* record = entry.get();
    camera.CountImage(eventType, TRUE);
    camera.AppendImage(std::move(entry));
    return record;
}

// On the way to "30" the days pass through "" (0) and "3"; on the way to "100" the trigger's
// count passes through "1". The worker waits until OK, so none of those deletes a picture.
TEST_F(ModuleApply, RetentionTypedKeyByKeyDeletesNoPicture) {
    constexpr std::time_t kDay = 24 * 3600;
    constexpr auto kUserPause = 400ms; // longer than the worker's rest between passes
    // Limits in force: 60 days of age, and trigger flag 1 with a kept count of 0; under these
    // every picture below survives.
    a->Records().Edit([&](CCameraRecordSet& records) {
        records.m_eventSettings.m_deleteByAge = TRUE;
        records.m_eventSettings.m_maximumAge = 60;
        records.m_switchSettings.m_triggerFlags = 1;
        records.m_switchSettings.m_triggerPicturesKept = 0;
    });
    const std::time_t now = std::time(nullptr);
    std::vector<std::string> files;
    for (int days = 1; days <= 3; ++days) {
        // Ages of 25, 49 and 73 hours: all within 60 days and within 30, but the 73-hour one is
        // over a limit of 3 days.
        CImageEntry* record = AddSavedPicture(*a, EVT_MOTION, now - days * kDay - 3600);
        ASSERT_NE(record, nullptr);
        files.push_back(record->GetFullPath());
    }
    for (int i = 0; i < 5; ++i) {
        // Five trigger pictures, 100 down to 96 seconds old.
        CImageEntry* record = AddSavedPicture(*a, EVT_TRIGGER, now - 100 + i);
        ASSERT_NE(record, nullptr);
        files.push_back(record->GetFullPath());
    }
    RunEventsFor(300ms, IdleHandlers::Run);
    ASSERT_EQ(a->GetImages().size(), files.size()) << "the limits in force keep every picture";

    OpenWindowFrom(*b);
    CModule* capture = Select("Capture Settings", a);
    ASSERT_NE(capture, nullptr);
    // On the way the age passes through 0 and 3, under which the 73-hour picture would be over
    // age.
    TypeKeyByKey(*capture, 1188, "30", kUserPause);
    CModule* trigger = Select("External Trigger", a);
    ASSERT_NE(trigger, nullptr);
    Toggle(*trigger, 1105);
    // Passes through "1", which would keep only one of the five trigger pictures.
    TypeKeyByKey(*trigger, 1106, "100", kUserPause);
    trigger->OnOK();
    RunEventRounds(3);
    m_window = nullptr;
    // After OK the backups hold the final values, not the intermediate ones.
    EXPECT_EQ(a->Records().EventBackup().m_maximumAge, 30);
    EXPECT_EQ(a->Records().SwitchBackup().m_triggerPicturesKept, 100);
    // A second gives the worker several passes under the final limits, and none of them may
    // delete.
    RunEventsFor(1000ms, IdleHandlers::Run);
    EXPECT_EQ(a->GetImages().size(), files.size());
    for (const std::string& file : files) {
        EXPECT_TRUE(std::filesystem::exists(file)) << file;
    }
}

TEST_F(ModuleApply, ChoosingTheFileEntryKeepsTheAddressAndGoOpensTheTypedOne) {
    const std::string first = (m_dir / "first.jpg").string();
    const std::string second = (m_dir / "second.jpg").string();
    // Two distinct files, so that a change of address can be seen in the device name.
    ASSERT_EQ(std::system(("convert -size 64x48 xc:red " + first).c_str()), 0);
    ASSERT_EQ(std::system(("convert -size 64x48 xc:blue " + second).c_str()), 0);
    ASSERT_TRUE(CaptureOf(*a)->SetSource(first, 3));
    OpenWindowFrom(*b);
    auto* source = dynamic_cast<CModuleSource*>(Select("Image Source", a));
    ASSERT_NE(source, nullptr);
    auto* address = static_cast<wxTextCtrl*>(source->FindWindow(1077));
    EXPECT_EQ(address->GetValue().utf8_string(), first);
    // Choosing the file type again keeps the current address rather than clearing it.
    qm::test::ChooseSourceType(*source, 3);
    EXPECT_EQ(a->Records().Capture().m_deviceName, first);
    // ChangeValue raises no text event, so only OnGo can carry the new address into the records.
    address->ChangeValue(wxString::FromUTF8(second));
    source->OnGo();
    EXPECT_EQ(a->Records().Capture().m_deviceName, second);
    EXPECT_EQ(a->Records().Capture().m_sourceType, 3);
}

// The address edit's invitation is a hint: choosing the file entry without an address leaves
// the device camera as it was, and what Apply stores in the camera file is the device.
TEST_F(ModuleApply, TheFileEntryWithoutAnAddressKeepsTheCamerasSource) {
    OpenWindowFrom(*b);
    auto* source = dynamic_cast<CModuleSource*>(Select("Image Source", a));
    ASSERT_NE(source, nullptr);
    auto* address = static_cast<wxTextCtrl*>(source->FindWindow(1077));
    // The edit holds no text, only a hint, so Go below has an empty address.
    EXPECT_EQ(address->GetValue(), "");
    EXPECT_EQ(address->GetHint(), "/path/to/picture.jpg or http://...");
    qm::test::ChooseSourceType(*source, 3);
    EXPECT_TRUE(address->IsShown());
    source->OnGo();
    // A real change is applied so that saving has something of the window's to store.
    Toggle(*source, 1144);
    source->OnApply();
    CloseWindow();
    const std::string file = (m_dir / "A.qlm").string();
    // Saved and read back into a fresh document, so the checks see what the file holds: still the
    // device and type 2, with the applied bit 4.
    ASSERT_TRUE(a->OnSaveDocument(file));
    CQuillmereDoc saved;
    ASSERT_TRUE(saved.OnOpenDocument(file));
    EXPECT_EQ(saved.Records().Capture().m_deviceName, "Test Pattern");
    EXPECT_EQ(saved.Records().Capture().m_sourceType, 2);
    EXPECT_EQ(saved.Records().Capture().m_rotateMirror & 4, 4);
    EXPECT_EQ(CaptureOf(*a)->GetSource()->GetType(), 2);
}

} // namespace
