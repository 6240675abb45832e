/*
 * Tests the camera sheet's source list and first page through the CameraSheet fixture: what each
 * source type sets up, how devices are listed, and that a heading reached by key is skipped. The
 * tests also check that the first page shows live levels without storing or taking anything. Each
 * test opens the sheet with OpenSheet and drives the list with IndexOf and ChooseSource. It then
 * compares the sheet's working copy from GetSettings with the document's record in m_doc, which
 * should change only when the sheet is applied. Frames are advanced with NextFrame, and where
 * timing matters a fake tick source replaces the clock.
 */
#include "engine/gui/capture_wnd.h"
#include "imaging/image_source.h"
#include "platform/string_ids.h"
#include "platform/string_table.h"
#include "platform/tick_clock.h"
#include "settings/gui/prop_sheet.h"
#include "support/camera_sheet_fixture.h"
#include "support/command_output.h"
#include "support/folder_files.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <gtest/gtest.h>
#include <string>
#include <wx/app.h>
#include <wx/radiobut.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>

namespace {

using namespace qm::test;

// What choosing a source sets up on the page and in the sheet's copy.
struct SourceCase {
    // Text of the list entry, looked up with IndexOf.
    const char* entry;
    // Source type that both the sheet's copy and the live window's source must report after the
    // choice.
    int type;
    // Alarm limit the copy must hold after the choice.
    int alarmLimit;
    // Motion check period the copy must hold after the choice.
    int checkPeriod;
    // Text the dynamic value edit must show, compared as a string.
    const char* dynamicPercentage;
    // Whether the half-ratio radio is visible; when it is, it must also be selected.
    bool ratioShown;
    // Whether the address edit is visible.
    bool addressShown;
};

TEST_F(CameraSheet, EachSourceTypeBringsItsDetectionDefaultsAndItsOwnControls) {
    const SourceCase cases[] = {
        {"Screenshot", kScreenSourceType, 0, 2000, "1000", true, false},
        {"Image File", kUrlSourceType, 0, 2000, "10", false, true},
        {"Test Pattern", kDriverSourceType, 3, 500, "10", false, false},
    };
    CPropSheet& sheet = OpenSheet();
    // The sheet's working copy, not the document's record; the record is checked separately after
    // the loop.
    CCaptureSettings& copy = sheet.GetSettings();
    // Input and channel are set away from -1 so the test can see every choice reset both.
    copy.m_input = 2;
    copy.m_channel = 5;
    auto* address = Find<wxTextCtrl>(sheet.m_pPropSens, "IDC_ADDRESS");
    // The address invites a path or an address in this system's own words, as a hint that is
    // no text of the edit.
    EXPECT_EQ(address->GetHint(), "/path/to/picture.jpg or http://...");
    EXPECT_EQ(address->GetValue(), "");
    // A real picture inside the fixture's folder, so the Image File choice has an existing path to
    // open.
    const std::string picture = (m_folder.Path() / "door.jpg").string();
    // The echo prints only after convert succeeds, so a mismatch means the 64x48 picture was not
    // made.
    ASSERT_EQ(RunText("convert -size 64x48 xc:red '" + picture + "' && echo made"), "made");
    // ChangeValue sets the text without sending a text event, so the page does not react before a
    // source is chosen.
    address->ChangeValue(picture);
    auto* halfRatio = Find<wxRadioButton>(sheet.m_pPropSens, "IDC_RATIO_2");
    for (const SourceCase& c : cases) {
        // All cases run in order on one sheet, and each choice starts from the previous one's
        // state; Test Pattern comes last.
        ChooseSource(IndexOf(c.entry));
        EXPECT_EQ(copy.m_sourceType, c.type) << c.entry;
        // The live window switches source at once, before any OK.
        EXPECT_EQ(m_window->GetSource()->GetType(), c.type) << c.entry;
        EXPECT_EQ(copy.m_alarmLimit, c.alarmLimit) << c.entry;
        EXPECT_EQ(copy.m_motionCheckPeriod, c.checkPeriod) << c.entry;
        EXPECT_EQ(Find<wxTextCtrl>(sheet.m_pPropSens, "IDC_DYNAMIC_VALUE")->GetValue(),
                  c.dynamicPercentage)
            << c.entry;
        // Every choice resets input and channel to -1 in the copy.
        EXPECT_EQ(copy.m_input, -1) << c.entry;
        EXPECT_EQ(copy.m_channel, -1) << c.entry;
        EXPECT_EQ(halfRatio->IsShown(), c.ratioShown) << c.entry;
        // Trivially true when the radio is hidden; when it is shown, it must also be the selected
        // radio.
        EXPECT_EQ(halfRatio->GetValue() && c.ratioShown, c.ratioShown) << c.entry;
        EXPECT_EQ(address->IsShown(), c.addressShown) << c.entry;
        // Shown controls get their room above the rotation row.
        const wxRect rotation =
            Find<wxRadioButton>(sheet.m_pPropSens, "IDC_ROTATE_0")->GetScreenRect();
        // Only visible controls are measured, since a hidden one may keep any rectangle.
        for (wxWindow* shown :
             {static_cast<wxWindow*>(halfRatio), static_cast<wxWindow*>(address)}) {
            if (shown->IsShown()) {
                const wxRect rect = shown->GetScreenRect();
                // More than 20 pixels wide rules out a control squeezed to nothing.
                EXPECT_GT(rect.width, 20) << c.entry;
                EXPECT_LT(rect.GetBottom(), rotation.GetTop()) << c.entry;
            }
        }
        // Screenshots are optional: with QM_SCREENSHOT_DIR set to a folder, each case's screen is
        // saved there as the entry's name with .png.
        if (const char* folder = std::getenv("QM_SCREENSHOT_DIR")) {
            sheet.Raise();
            // Twenty rounds of yielding and frames give the sheet time to paint before the
            // capture.
            for (int k = 0; k < 20; ++k) {
                wxYield();
                NextFrame();
            }
            std::system(
                ("import -window root '" + std::string(folder) + "/" + c.entry + ".png'").c_str());
        }
    }
    // Nothing was applied, so the document's record still holds the driver type it started with.
    EXPECT_EQ(m_doc.Records().Capture().m_sourceType, kDriverSourceType);
}

// Both kinds of driver reach the same devices: each device is listed once, under the kind the
// camera uses it as, else as a DirectShow device.
TEST_F(CameraSheet, EachDeviceIsListedOnce) {
    // One round for each driver kind the record could store for the same device name.
    for (const int type : {kDriverSourceType, kDeviceSourceType}) {
        // The record is edited before the sheet opens, so the sheet copies the new kind.
        m_doc.Records().Edit([&](CCameraRecordSet& records) {
            records.m_captureSettings.m_sourceType = type;
            records.m_captureSettings.m_deviceName = "Test Pattern";
        });
        // Drops the previous round's sheet so that OpenSheet builds a fresh list from the edited
        // record.
        m_sheet.reset();
        OpenSheet();
        wxOwnerDrawnComboBox* list = SourceList();
        const wxArrayString entries = list->GetStrings();
        // Counting the name catches the device showing under both kinds.
        EXPECT_EQ(std::count(entries.begin(), entries.end(), "Test Pattern"), 1) << type;
        // Checked first, because a missing selection would otherwise reach GetString as
        // wxNOT_FOUND cast to unsigned.
        ASSERT_NE(list->GetSelection(), wxNOT_FOUND) << type;
        EXPECT_EQ(list->GetString(static_cast<unsigned>(list->GetSelection())), "Test Pattern")
            << type;
        // Cancel leaves the record as edited for the next round.
        m_sheet->PressCancel();
    }
}

TEST_F(CameraSheet, AHeadingReachedWithTheArrowKeyChangesNothing) {
    CPropSheet& sheet = OpenSheet();
    wxOwnerDrawnComboBox* list = SourceList();
    const int before = list->GetSelection();
    // A selection at 0 would leave no row above it for the key to reach.
    ASSERT_GT(before, 0);
    // Test Pattern is the first driver: the entry above it is the drivers' heading.
    ASSERT_EQ(list->GetString(static_cast<unsigned>(before - 1)), qm::LoadString(IDS_HEADING_VFW));
    // Counts list choices; Skip lets the page's own handler still see the event.
    int choices = 0;
    list->Bind(wxEVT_COMBOBOX, [&](wxCommandEvent& event) {
        ++choices;
        event.Skip();
    });
    // An Up key-down is sent straight to the list's handler, as a keyboard user would press it.
    wxKeyEvent up(wxEVT_KEY_DOWN);
    up.m_keyCode = WXK_UP;
    up.SetEventObject(list);
    list->GetEventHandler()->ProcessEvent(up);
    // The list announces a choice made with a key as a pending event.
    wxTheApp->ProcessPendingEvents();
    // The key did choose the heading; the page put the entry back.
    EXPECT_EQ(choices, 1);
    // The heading was chosen, yet the selection ends on the same entry.
    EXPECT_EQ(list->GetSelection(), before);
    EXPECT_EQ(sheet.GetSettings().m_deviceName, "Test Pattern");
    EXPECT_EQ(sheet.GetSettings().m_sourceType, kDriverSourceType);
    // Putting the entry back does not mark the page modified.
    EXPECT_FALSE(sheet.m_pPropSens->IsModified());
}

TEST_F(CameraSheet, TheFirstPageShowsLevelsAndTheAdaptingThresholdAndNothingIsTaken) {
    // Fake clock the tick source returns; each frame below advances it by 1000.
    std::uint64_t now = 1000000;
    qm::SetTickSource([&] { return now; });
    m_doc.Records().Edit([&](CCameraRecordSet& records) {
        // Adapting threshold with motion detection on and an alarm limit of 0, so frames move the
        // threshold and any alarm taken would show in the counts below.
        records.m_captureSettings.m_fixedThreshold = FALSE;
        records.m_captureSettings.m_motionDetection = TRUE;
        records.m_captureSettings.m_alarmLimit = 0;
        records.m_eventSettings.m_timerPeriod = 1000;
    });
    CPropSheet& sheet = OpenSheet();
    // Read after opening, as the value the live adapting must leave in the record.
    const DWORD storedThreshold = m_doc.Records().Capture().m_motionThreshold;
    auto* level = Find<wxStaticText>(sheet.m_pPropSens, "IDC_LEVEL");
    auto* threshold = Find<wxTextCtrl>(sheet.m_pPropSens, "IDC_FIXED_VALUE");
    bool levelSeen = false;
    // 30 frames; the level only needs to leave "0" once.
    for (int frame = 0; frame < 30; ++frame) {
        now += 1000;
        NextFrame();
        levelSeen = levelSeen || level->GetLabel() != "0";
    }
    // An empty function restores the normal tick source before the checks.
    qm::SetTickSource({});
    EXPECT_TRUE(levelSeen);
    // After the last frame, the label matches the window's current motion level.
    EXPECT_EQ(level->GetLabel(), std::to_string(m_window->GetMotionLevel()));
    EXPECT_EQ(threshold->GetValue(), std::to_string(sheet.GetSettings().m_motionThreshold));
    // Adapting moved the copy's threshold away from the stored one.
    EXPECT_NE(sheet.GetSettings().m_motionThreshold, storedThreshold);
    // The document's record keeps its stored threshold.
    EXPECT_EQ(m_doc.Records().Capture().m_motionThreshold, storedThreshold);
    // Live values only: no picture, no alarm.
    EXPECT_EQ(CountFiles(m_doc.Records().Capture().m_imageDir), 0);
    // Every event type from 0 to 7 must have no images.
    for (int eventType = 0; eventType < 8; ++eventType) {
        EXPECT_EQ(m_doc.GetImageCountOfType(eventType), 0) << eventType;
    }
}

} // namespace
