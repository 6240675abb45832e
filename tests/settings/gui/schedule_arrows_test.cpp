/*
 * Drives the schedule editor's spin arrows with the real pointer and keyboard through
 * wxUIActionSimulator, in two hosts: a CPropDate page in a CPropertySheet, and the "Time Scheduled
 * On/Off" page of a module window. For each case in kArrows, ExpectEachArrowStepsOnce selects the
 * single Monday entry and resets its edits to 08:30 and 12:30. It then works one arrow and checks
 * both the edit's text and the working entry. The cases run in sequence, so after them the working
 * entry holds the last case's result. Each test then applies it and checks that value reached the
 * stored schedule.
 */
#include "engine/quillmere_doc.h"
#include "platform/child_process.h"
#include "settings/gui/module_time_switch.h"
#include "settings/gui/prop_date.h"
#include "settings/gui/schedule_editor.h"
#include "support/gui_events.h"
#include "support/module_window_fixture.h"

#include <chrono>
#include <cstdlib>
#include <gtest/gtest.h>
#include <string>
#include <wx/listctrl.h>
#include <wx/spinbutt.h>
#include <wx/textctrl.h>
#include <wx/uiaction.h>

namespace {

using namespace std::chrono_literals;
using qm::test::RunEventRounds;
using qm::test::RunEventsUntil;

// How an arrow is worked: the real pointer on its "-" or "+", or the real keyboard on the arrow
// that has the focus.
enum class Press { Minus, Plus, UpKey, DownKey };

// spin is the id of the arrow that is worked, edit is the id of the text control it steps, and
// times is how many presses are sent.
struct ArrowCase {
    const char* what;
    int spin;
    Press press;
    int times;
    int edit;
    const char* expected; // the edit's text afterwards; "08:30 - 12:30" before
    const char* entry;    // the working entry afterwards
};

// Worked example: three "+" clicks on the stop minutes take 12:30 through 12:31 and 12:32 to
// 12:33. The last case, 12:30 minus two hours, gives 10:30, which is what the tests expect after
// applying.
const ArrowCase kArrows[] = {
    {"+ of the start hours", CScheduleEditor::IDC_START_HOURS, Press::Plus, 1,
     CScheduleEditor::IDC_START, "09:30", "Mo: 09:30 - 12:30"},
    {"- of the start minutes", CScheduleEditor::IDC_START_MINUTES, Press::Minus, 1,
     CScheduleEditor::IDC_START, "08:29", "Mo: 08:29 - 12:30"},
    {"+ of the stop minutes, three clicks", CScheduleEditor::IDC_STOP_MINUTES, Press::Plus, 3,
     CScheduleEditor::IDC_STOP, "12:33", "Mo: 08:30 - 12:33"},
    {"Up key on the stop minutes", CScheduleEditor::IDC_STOP_MINUTES, Press::UpKey, 1,
     CScheduleEditor::IDC_STOP, "12:31", "Mo: 08:30 - 12:31"},
    {"Down key on the stop hours, twice", CScheduleEditor::IDC_STOP_HOURS, Press::DownKey, 2,
     CScheduleEditor::IDC_STOP, "10:30", "Mo: 08:30 - 10:30"},
};

std::unique_ptr<CScheduleEntry> MondayMorning() {
    auto entry = std::make_unique<CScheduleEntry>();
    // EXPECT rather than ASSERT, because gtest's ASSERT cannot be used in a function that returns
    // a value.
    EXPECT_TRUE(entry->FromText("Mo: 08:30 - 12:30"));
    return entry;
}

wxTextCtrl* EditOf(CScheduleEditor& editor, int id) {
    // Unchecked cast: the id must name a wxTextCtrl.
    return static_cast<wxTextCtrl*>(editor.FindWindow(id));
}

// Works one arrow as a user does and waits until its edit shows the step; what a click that
// stepped twice, or back again, would leave is then looked at once the toolkit is idle.
void PressArrow(CScheduleEditor& editor, const ArrowCase& c) {
    auto* spin = static_cast<wxSpinButton*>(editor.FindWindow(c.spin));
    ASSERT_NE(spin, nullptr);
    wxTextCtrl* edit = EditOf(editor, c.edit);
    wxUIActionSimulator user;
    // The toolkit draws "-" then "+" side by side, or "+" above "-".
    const wxRect arrow = spin->GetScreenRect();
    const bool minus = c.press == Press::Minus || c.press == Press::DownKey;
    const bool sideBySide = arrow.width > arrow.height;
    // The pointer aims at quarter points of the arrow. For example, a stacked arrow of 20x40 at
    // (100,200) puts "+" at (110,210) and "-" at (110,230). A side-by-side arrow puts "-" at 1/4
    // and "+" at 3/4 across, halfway down.
    const int across = sideBySide ? (minus ? 1 : 3) : 2;
    const int down = sideBySide ? 2 : (minus ? 3 : 1);
    // The keyboard goes where the pointer is on a display without a window manager.
    user.MouseMove(arrow.x + arrow.width * across / 4, arrow.y + arrow.height * down / 4);
    if (c.press == Press::UpKey || c.press == Press::DownKey) {
        spin->SetFocus();
        // Waits up to 30 seconds for the focus to arrive, so a key is not sent before the arrow
        // can receive it.
        ASSERT_TRUE(RunEventsUntil([&] { return wxWindow::FindFocus() == spin; }, 30s))
            << "the arrow takes the focus";
    }
    // The text before the first press, which the first press must change.
    std::string last = edit->GetValue().utf8_string();
    for (int time = 0; time < c.times; ++time) {
        switch (c.press) {
        case Press::Minus:
        case Press::Plus:
            user.MouseClick();
            break;
        case Press::UpKey:
            user.Char(WXK_UP);
            break;
        case Press::DownKey:
            user.Char(WXK_DOWN);
            break;
        }
        // Each press changes the text once before the next comes.
        ASSERT_TRUE(RunEventsUntil([&] { return edit->GetValue().utf8_string() != last; }, 30s))
            << c.what << ": press " << time + 1 << " changed nothing";
        // Moves the baseline on, so the next press must change the text again.
        last = edit->GetValue().utf8_string();
    }
    RunEventRounds(5);
}

void ExpectEachArrowStepsOnce(CScheduleEditor& editor, const std::string& shot) {
    auto* list = static_cast<wxListCtrl*>(editor.FindWindow(CScheduleEditor::IDC_LIST));
    for (const ArrowCase& c : kArrows) {
        SCOPED_TRACE(c.what);
        // Reselects row 0, so the edits are enabled and show that entry.
        list->SetItemState(0, wxLIST_STATE_SELECTED, wxLIST_STATE_SELECTED);
        RunEventRounds(2);
        EditOf(editor, CScheduleEditor::IDC_START)->SetValue("08:30");
        EditOf(editor, CScheduleEditor::IDC_STOP)->SetValue("12:30");
        // The two SetValue calls must already have reached the working entry; otherwise a case
        // could start from the previous case's time.
        ASSERT_EQ(editor.GetWorkingList().at(0)->ToText(), "Mo: 08:30 - 12:30");
        PressArrow(editor, c);
        EXPECT_EQ(EditOf(editor, c.edit)->GetValue().utf8_string(), c.expected);
        EXPECT_EQ(editor.GetWorkingList().at(0)->ToText(), c.entry);
    }
    // A screenshot of the whole screen is taken only when QM_SCREENSHOT_DIR is set. The import
    // tool writes "<shot>.png" into that folder.
    if (const char* folder = std::getenv("QM_SCREENSHOT_DIR")) {
        qm::RunChildProcess(
            {"import", "-window", "root", std::string(folder) + "/" + shot + ".png"}, "", 30s);
    }
}

class ScheduleArrowsInTheSheet : public ::testing::Test {
protected:
    void SetUp() override {
        // The entry must exist before the page is constructed from m_doc.
        m_doc.m_schedule.push_back(MondayMorning());
        m_page = new CPropDate(&m_doc);
        m_sheet.AddPage(m_page);
        m_sheet.Show();
        // Raising the sheet helps the simulated pointer and keys land on it rather than on another
        // window.
        m_sheet.Raise();
        RunEventRounds(3);
    }

    CQuillmereDoc m_doc;
    CPropertySheet m_sheet{nullptr, "Sheet"};
    CPropDate* m_page = nullptr;
};

TEST_F(ScheduleArrowsInTheSheet, EachClickOrKeyStepsTheTimeOnce) {
    ExpectEachArrowStepsOnce(*m_page->GetEditor(), "schedule_arrows_sheet");
    ASSERT_TRUE(m_sheet.PressApply());
    // PressApply must copy the working list into m_doc, so the stored entry matches the last case.
    EXPECT_EQ(m_doc.m_schedule.at(0)->ToText(), kArrows[std::size(kArrows) - 1].entry);
}

using ScheduleArrowsInTheModuleWindow = qm::test::ModuleWindowFixture;

TEST_F(ScheduleArrowsInTheModuleWindow, EachClickOrKeyStepsTheTimeOnce) {
    b->m_schedule.push_back(MondayMorning());
    OpenWindowFrom(*b);
    auto* page = dynamic_cast<CModuleTimeSwitch*>(Select("Time Scheduled On/Off", b));
    ASSERT_NE(page, nullptr);
    m_window->Raise();
    RunEventRounds(3);
    ExpectEachArrowStepsOnce(*page->GetEditor(), "schedule_arrows_module_window");
    // OnApply is called on the page directly, without a sheet around it.
    page->OnApply();
    EXPECT_EQ(b->m_schedule.at(0)->ToText(), kArrows[std::size(kArrows) - 1].entry);
}

} // namespace
