#include "engine/ini_file.h"
#include "settings/gui/camera_settings_window.h"
#include "settings/gui/module_bound_page.h"
#include "settings/gui/prop_action1.h"
#include "settings/gui/prop_action2.h"
#include "settings/gui/prop_avi.h"
#include "settings/gui/prop_date.h"
#include "settings/gui/prop_ftp.h"
#include "settings/gui/prop_sheet.h"
#include "support/controls.h"
#include "support/modal_dialog_log.h"
#include "support/module_window_fixture.h"

#include <gtest/gtest.h>
#include <string>
#include <wx/app.h>
#include <wx/checkbox.h>
#include <wx/textctrl.h>

namespace {

using ModuleSheetLink = qm::test::ModuleWindowFixture;
using qm::test::RunEventRounds;

std::string FileText(const std::string& path) {
    CIniFile file;
    EXPECT_TRUE(file.Load(path));
    return file.GetSavedText();
}

// A change on the page the sheet opens on: a text typed into an edit, or (without a text) a
// check box flipped.
void ChangeOnPage(wxWindow& page, int control, const std::string& typed) {
    wxWindow* window = page.FindWindow(control);
    ASSERT_NE(window, nullptr) << control;
    if (auto* box = dynamic_cast<wxCheckBox*>(window)) {
        box->SetValue(!box->GetValue());
        qm::test::Send(box, wxEVT_CHECKBOX, box->GetValue());
    } else {
        static_cast<wxTextCtrl*>(window)->SetValue(wxString::FromUTF8(typed));
    }
}

// The camera settings sheet opened from any page of the module window starts on that page's
// subject, not on the page that used to mark every OK as a change: a change made there and
// taken with OK reaches the camera file through the close's save question.
TEST_F(ModuleSheetLink, AChangeInTheSheetOpenedOnAnyPageIsAskedAboutAtTheCloseAndSaved) {
    SettingsWindows windows = GetSettingsWindows();
    windows.cameraSettings = RunCameraSettings;
    InstallSettingsWindows(windows);
    const struct {
        const char* item; // null: the camera's own item
        int sheetPage;
        int control;
        std::string typed;
    } cases[] = {
        {nullptr, 7, CPropDate::IDC_AUTO_START, ""},
        {"AVI Settings", 3, CPropAvi::IDC_CAPTURE_AVI, ""},
        {"Run Program", 4, CPropAction1::IDC_PARAMETER, "--door"},
        {"Message", 5, CPropAction2::IDC_SUBJECT, "Door alarm"},
        {"Email Settings", 5, CPropAction2::IDC_SENDER, "door@example.org"},
        {"Upload Destination", 6, CPropFTP::IDC_DESTINATION, "door.htm"},
    };
    for (const auto& c : cases) {
        const std::string name = c.item ? c.item : "camera";
        const std::string before = FileText(a->GetPathName());
        OpenWindowFrom(*a);
        CModule* page = Select(c.item ? c.item : a->GetTitle(), c.item ? a : nullptr);
        ASSERT_NE(page, nullptr) << name;
        int shownPage = -1;
        bool taken = false;
        wxTheApp->CallAfter([&] {
            auto* sheet = qm::test::FindModal<CPropSheet>();
            if (!sheet) {
                return;
            }
            shownPage = sheet->GetActiveIndex();
            ChangeOnPage(*sheet->GetActivePage(), c.control, c.typed);
            taken = sheet->PressOk();
            if (!taken) {
                sheet->PressCancel();
            }
        });
        qm::test::Send(page->FindWindow(CModuleBoundPage::IDC_OPEN_SHEET), wxEVT_BUTTON);
        EXPECT_EQ(shownPage, c.sheetPage) << name;
        EXPECT_TRUE(taken) << name;
        page->OnOK();
        RunEventRounds(3);
        m_window = nullptr;

        qm::test::ModalDialogLog questions;
        questions.answer = [](wxDialog&) { return static_cast<int>(wxID_YES); };
        EXPECT_TRUE(CQuillmereDocument::FromCamera(a)->OnSaveModified()) << name;
        EXPECT_EQ(questions.titles.size(), 1u) << name << ": the close asked nothing";
        const std::string after = FileText(a->GetPathName());
        EXPECT_NE(after, before) << name;
        EXPECT_NE(after.find(c.typed), std::string::npos) << name;
    }
}

} // namespace
