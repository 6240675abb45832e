/*
 * Checks that the module window greys the same controls as the camera settings sheet. Each test
 * opens the module window from camera a, selects a page and reads which of its controls are
 * enabled, then closes it. It then opens a CPropSheet on the matching page, reads the sheet's
 * controls in the same order and cancels it. The two lists are compared with each other and with
 * the expected pattern.
 */
#include "platform/string_ids.h"
#include "settings/gui/check_item_combo.h"
#include "settings/gui/prop_ftp.h"
#include "settings/gui/prop_sens.h"
#include "settings/gui/prop_sheet.h"
#include "support/controls.h"
#include "support/module_window_fixture.h"

#include <gtest/gtest.h>
#include <vector>
#include <wx/textctrl.h>

namespace {

using ModuleSheetGreying = qm::test::ModuleWindowFixture;
using qm::test::Find;

// A missing control adds a failure naming its id and counts as disabled. The result therefore
// keeps one entry per id, and the positional comparisons below still line up.
std::vector<bool> Enabled(wxWindow& page, const std::vector<int>& ids) {
    std::vector<bool> enabled;
    for (int id : ids) {
        wxWindow* control = page.FindWindow(id);
        EXPECT_NE(control, nullptr) << id;
        enabled.push_back(control && control->IsEnabled());
    }
    return enabled;
}

// Resolves each XRC name with XRCID and reuses the id overload, so both overloads report in the
// order given.
std::vector<bool> Enabled(wxWindow& page, const std::vector<const char*>& names) {
    std::vector<int> ids;
    for (const char* name : names) {
        ids.push_back(XRCID(name));
    }
    return Enabled(page, ids);
}

// Whichever trigger is chosen, for motion and for inactivity, the module page greys the same
// value edits as the sheet: only the chosen trigger's value is typed.
TEST_F(ModuleSheetGreying, TheTriggerValuesAreGreyedAsOnTheSheet) {
    // Runs all four trigger combinations. For example, activity fixed and inactivity dynamic
    // expects {true, false, false, true}.
    for (const bool activityFixed : {true, false}) {
        for (const bool inactivityFixed : {true, false}) {
            const std::string name = std::string(activityFixed ? "fixed" : "dynamic") + "/" +
                                     (inactivityFixed ? "fixed" : "dynamic");
            // Both detections are switched on, so both value pairs depend only on the
            // fixed-threshold flags.
            a->Records().Edit([&](CCameraRecordSet& records) {
                CCaptureSettings& capture = records.m_captureSettings;
                capture.m_motionDetection = TRUE;
                capture.m_inactivityOn = TRUE;
                capture.m_fixedThreshold = activityFixed;
                capture.m_inactivityFixedThreshold = inactivityFixed;
            });
            // The window is opened only after the edit, so the page shows the edited records.
            OpenWindowFrom(*a);
            CModule* page = Select("Motion Detection", a);
            ASSERT_NE(page, nullptr);
            const std::vector<bool> module =
                Enabled(*page, std::vector<int>{1014, 1015, 1021, 1023});
            // The window is closed before the sheet is built, so each reading has only one of them
            // open.
            CloseWindow();

            CPropSheet sheet(a, IDS_SETTINGS, m_frame, 0);
            sheet.Show();
            const std::vector<const char*> edits = {"IDC_FIXED_VALUE", "IDC_DYNAMIC_VALUE"};
            // The first reading is taken with the detection combo at its initial selection. It
            // gives the first pair of the expected pattern.
            std::vector<bool> onSheet = Enabled(*sheet.m_pPropSens, edits);
            auto* detection = Find<CCheckItemCombo>(sheet.m_pPropSens, "IDC_DETECTION");
            ASSERT_NE(detection, nullptr);
            detection->SetSelection(1);
            // SetSelection alone emits no wxEVT_COMBOBOX, so the event is sent by hand for the
            // sheet to switch to the inactivity values.
            qm::test::Send(detection, wxEVT_COMBOBOX, 1);
            const std::vector<bool> inactivity = Enabled(*sheet.m_pPropSens, edits);
            // Appending the inactivity pair gives onSheet the module page's order: motion pair
            // first, then inactivity pair.
            onSheet.insert(onSheet.end(), inactivity.begin(), inactivity.end());
            sheet.PressCancel();

            EXPECT_EQ(module, onSheet) << name;
            EXPECT_EQ(module, (std::vector<bool>{activityFixed, !activityFixed, inactivityFixed,
                                                 !inactivityFixed}))
                << name;
        }
    }
}

// Without a dial-up connection the login and "Test Dial In" are greyed on the program's dial-up
// page as on the sheet's upload page.
TEST_F(ModuleSheetGreying, TheDialUpLoginIsGreyedWithoutAConnectionAsOnTheSheet) {
    OpenWindowFrom(*a);
    CModule* page = Select("Dial Up Settings");
    ASSERT_NE(page, nullptr);
    const std::vector<bool> module = Enabled(*page, std::vector<int>{1041, 1042, 1043, 1044});
    CloseWindow();

    // Index 6 is used both as the sheet's starting page and for GetPage. The controls are then
    // read from the page that was shown.
    CPropSheet sheet(a, IDS_SETTINGS, m_frame, 6);
    sheet.Show();
    const std::vector<bool> onSheet = Enabled(
        *sheet.GetPage(6), std::vector<int>{CPropFTP::IDC_RAS_USER, CPropFTP::IDC_RAS_PASSWORD,
                                            CPropFTP::IDC_RAS_DOMAIN, CPropFTP::IDC_TEST_DIAL_IN});
    sheet.PressCancel();
    EXPECT_EQ(module, onSheet);
    // All four must be disabled, because the fixture gives the program no dial-up connection.
    EXPECT_EQ(module, std::vector<bool>(4, false));
}

} // namespace
