/*
 * Tests CScheduleEditor. CScheduleEditor::StepTime is checked with parameterised cases for
 * wrapping and for reading loose text. A fixture then hosts the editor in a shown frame, loads
 * entries, and counts m_onChange calls. Edits go to the editor's working list, reached through
 * GetWorkingList. The test's own ScheduleList changes only when CopyTo is called. Tests cover
 * disabled controls on an empty schedule, Add's defaults and its refusal of a bad time, which
 * actions count as changes, and keyboard selection. They also cover deselection, date entries
 * surviving repeated write-backs, and the calendar's 60-day range limit.
 */
#include "settings/gui/range_calendar.h"
#include "settings/gui/schedule_editor.h"
#include "support/collected_messages.h"
#include "support/gui_events.h"

#include <gtest/gtest.h>
#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/frame.h>
#include <wx/listctrl.h>
#include <wx/radiobut.h>
#include <wx/sizer.h>
#include <wx/textctrl.h>
#include <wx/uiaction.h>

namespace {

using qm::test::RunEventsUntil;

struct StepCase {
    const char* text;
    int spin;
    int delta;
    const char* expected;
};

// A case steps hours when its spin is either hours arrow; every other id steps minutes.
bool StepsHours(const StepCase& c) {
    return c.spin == CScheduleEditor::IDC_START_HOURS || c.spin == CScheduleEditor::IDC_STOP_HOURS;
}

// Lets gtest name each case readably, for example "24:00" +1 hour.
void PrintTo(const StepCase& c, std::ostream* out) {
    *out << '"' << c.text << "\" " << std::showpos << c.delta << std::noshowpos
         << (StepsHours(c) ? " hour" : " minute");
}

class SpinStep : public ::testing::TestWithParam<StepCase> {};

TEST_P(SpinStep, ChangesOnePartAndWrapsWithinTheDay) {
    const StepCase& c = GetParam();
    EXPECT_EQ(CScheduleEditor::StepTime(c.text, StepsHours(c), c.delta), c.expected) << c.text;
}

// The expected values match hours running 0 to 24 and wrapping modulo 25, with minutes wrapping
// modulo 60 and no carry into the hour. For example, "-30:00" plus one hour gives -29, and -29 +
// 50 = 21, so "21:00". "5:-90" gives -90 + 120 = 30 minutes. "10:59" plus one minute wraps to
// "10:00", not "11:00". Unreadable text such as "ab" starts from 00:00.
INSTANTIATE_TEST_SUITE_P(
    Schedule, SpinStep,
    ::testing::Values(StepCase{"24:00", CScheduleEditor::IDC_START_HOURS, +1, "00:00"},
                      StepCase{"00:15", CScheduleEditor::IDC_STOP_HOURS, -1, "24:15"},
                      StepCase{"10:59", CScheduleEditor::IDC_START_MINUTES, +1, "10:00"},
                      StepCase{"00:00", CScheduleEditor::IDC_STOP_MINUTES, -1, "00:59"},
                      StepCase{"7", CScheduleEditor::IDC_START_MINUTES, +1, "07:01"},
                      StepCase{"08:00", CScheduleEditor::IDC_START_HOURS, -1, "07:00"},
                      StepCase{"8.30", CScheduleEditor::IDC_START_HOURS, +1, "09:30"},
                      StepCase{"8,45", CScheduleEditor::IDC_START_MINUTES, +1, "08:46"},
                      // Text past the fifth character is not read.
                      StepCase{"12:345", CScheduleEditor::IDC_START_HOURS, 0, "12:34"},
                      StepCase{"ab", CScheduleEditor::IDC_START_HOURS, +1, "01:00"},
                      StepCase{"-30:00", CScheduleEditor::IDC_START_HOURS, +1, "21:00"},
                      StepCase{"5:-90", CScheduleEditor::IDC_START_MINUTES, 0, "05:30"}));

// Day indices start at Monday: {0, 1} is shown as "Mo, Tu". The second ParseTime argument picks
// the start (true) or the stop (false). ParseTime's result is not checked.
CScheduleEntry Weekdays(std::initializer_list<int> days, const char* from, const char* to) {
    CScheduleEntry entry;
    entry.m_weekdayMode = TRUE;
    for (int day : days) {
        entry.m_days[day] = TRUE;
    }
    entry.ParseTime(from, true);
    entry.ParseTime(to, false);
    return entry;
}

CScheduleEntry Dates(const char* text) {
    CScheduleEntry entry;
    EXPECT_TRUE(entry.FromText(text)) << text;
    return entry;
}

class ScheduleEditor : public ::testing::Test {
protected:
    void SetUp() override {
        m_frame = new wxFrame(nullptr, wxID_ANY, "Schedule");
        m_editor = new CScheduleEditor(m_frame);
        auto* sizer = new wxBoxSizer(wxVERTICAL);
        sizer->Add(m_editor, 1, wxEXPAND);
        m_frame->SetSizerAndFit(sizer);
        m_frame->Show();
        // Set after construction, so only later edits are counted.
        m_editor->m_onChange = [this] { ++m_changes; };
    }
    // Destroying the frame also destroys the editor, which is its child.
    void TearDown() override { m_frame->Destroy(); }

    void Load(std::initializer_list<CScheduleEntry> entries) {
        for (const CScheduleEntry& entry : entries) {
            m_schedule.push_back(std::make_unique<CScheduleEntry>(entry));
        }
        // Load appends to m_schedule, hands it to the editor, and then zeroes m_changes, so
        // loading is never counted as a change.
        m_editor->SetUp(m_schedule);
        m_changes = 0;
    }
    wxListCtrl* List() const {
        return static_cast<wxListCtrl*>(m_editor->FindWindow(CScheduleEditor::IDC_LIST));
    }
    wxCheckBox* Day(int day) const {
        return static_cast<wxCheckBox*>(m_editor->FindWindow(CScheduleEditor::IDC_MONDAY + day));
    }
    wxTextCtrl* Edit(int id) const { return static_cast<wxTextCtrl*>(m_editor->FindWindow(id)); }
    void Select(long row) {
        List()->SetItemState(row, wxLIST_STATE_SELECTED | wxLIST_STATE_FOCUSED,
                             wxLIST_STATE_SELECTED | wxLIST_STATE_FOCUSED);
        // Yields, so the list's selection events reach the editor before the caller checks its
        // controls.
        wxYield();
    }
    // wxCheckBox::SetValue sends no event, so the click event is built and sent by hand, with its
    // int carrying the new state.
    void ToggleDay(int day) {
        Day(day)->SetValue(!Day(day)->GetValue());
        wxCommandEvent click(wxEVT_CHECKBOX, CScheduleEditor::IDC_MONDAY + day);
        click.SetEventObject(Day(day));
        click.SetInt(Day(day)->GetValue());
        Day(day)->ProcessWindowEvent(click);
    }
    const CScheduleEntry& Working(size_t index) const {
        return *m_editor->GetWorkingList().at(index);
    }

    wxFrame* m_frame = nullptr;
    CScheduleEditor* m_editor = nullptr;
    ScheduleList m_schedule;
    int m_changes = 0;
};

TEST_F(ScheduleEditor, EmptyScheduleDisablesEntryControlsAndAddTakesAllWeekdaysAllDay) {
    Load({});
    EXPECT_EQ(List()->GetItemCount(), 0);
    EXPECT_FALSE(m_editor->FindWindow(CScheduleEditor::IDC_DELETE)->IsEnabled());
    EXPECT_FALSE(m_editor->FindWindow(CScheduleEditor::IDC_MODIFY)->IsEnabled());
    EXPECT_FALSE(Day(0)->IsEnabled());
    EXPECT_FALSE(Edit(CScheduleEditor::IDC_START)->IsEnabled());
    EXPECT_TRUE(m_editor->FindWindow(CScheduleEditor::IDC_ADD)->IsEnabled());
    EXPECT_EQ(List()->GetColumnCount(), 2);
    wxListItem column;
    column.SetMask(wxLIST_MASK_TEXT);
    List()->GetColumn(0, column);
    EXPECT_EQ(column.GetText(), "Start ");
    List()->GetColumn(1, column);
    EXPECT_EQ(column.GetText(), "Stop ");
    // No entry chosen: the greyed controls show none.
    EXPECT_EQ(Edit(CScheduleEditor::IDC_START)->GetValue(), "");
    EXPECT_EQ(Edit(CScheduleEditor::IDC_STOP)->GetValue(), "");
    EXPECT_FALSE(Day(0)->GetValue());

    m_editor->OnAdd();
    ASSERT_EQ(m_editor->GetWorkingList().size(), 1u);
    // Add with no entry chosen takes all seven days and stores 00:00 - 00:00. The next two checks
    // show that this stop time is displayed as 24:00.
    EXPECT_EQ(Working(0).ToText(), "Mo, Tu, We, Th, Fr, Sa, Su: 00:00 - 00:00");
    // The whole day, shown as such.
    EXPECT_EQ(Edit(CScheduleEditor::IDC_START)->GetValue(), "00:00");
    EXPECT_EQ(Edit(CScheduleEditor::IDC_STOP)->GetValue(), "24:00");
    EXPECT_TRUE(List()->GetItemText(0, 1).EndsWith(": 24:00"));
    EXPECT_EQ(List()->GetItemCount(), 1);
    EXPECT_EQ(List()->GetNextItem(-1, wxLIST_NEXT_ALL, wxLIST_STATE_SELECTED), 0);
    EXPECT_TRUE(Day(0)->IsEnabled());
    EXPECT_EQ(m_changes, 1);
    // m_schedule stays empty, because the editor added to its own working list.
    EXPECT_TRUE(m_schedule.empty());
}

// Only an edit of the schedule is a change: showing it, or the controls' proposal for the next
// Add while no entry is chosen, leaves the sheet's Apply off.
TEST_F(ScheduleEditor, ShowingTheScheduleOrEditingWithNoEntryChosenIsNoChange) {
    m_schedule.push_back(std::make_unique<CScheduleEntry>(Weekdays({0, 1}, "08:00", "12:00")));
    // SetUp is called directly, without Load, so m_changes is not reset. Any change counted while
    // showing the schedule would remain visible.
    m_editor->SetUp(m_schedule);
    // Gives delayed events time to fire before the count is checked.
    qm::test::RunEventsFor(std::chrono::milliseconds(300));
    EXPECT_EQ(m_changes, 0);
    m_editor->WriteBack();
    // Day 3 is Thursday. With no row chosen, toggling it must leave the entry alone.
    ToggleDay(3);
    EXPECT_EQ(m_changes, 0);
    EXPECT_EQ(Working(0).ToText(), "Mo, Tu: 08:00 - 12:00");
}

TEST_F(ScheduleEditor, SelectionMovedByKeyboardShowsItsEntryBeforeTheNextEdit) {
    Load({Weekdays({0, 1}, "08:00", "12:00"), Weekdays({4}, "20:00", "22:00")});
    const std::string before = Working(0).ToText();
    Select(0);
    EXPECT_EQ(Edit(CScheduleEditor::IDC_START)->GetValue(), "08:00");
    EXPECT_EQ(m_changes, 0);

    m_frame->Raise();
    List()->SetFocus();
    ASSERT_TRUE(RunEventsUntil([&] {
        wxWindow* focus = wxWindow::FindFocus();
        // The focus may land on a child window of the list rather than on the list itself.
        return focus && (focus == List() || focus->GetParent() == List());
    }));
    wxUIActionSimulator keys;
    keys.Char(WXK_DOWN);
    ASSERT_TRUE(RunEventsUntil(
        [&] { return List()->GetNextItem(-1, wxLIST_NEXT_ALL, wxLIST_STATE_SELECTED) == 1; }));
    EXPECT_EQ(Edit(CScheduleEditor::IDC_START)->GetValue(), "20:00");
    EXPECT_TRUE(Day(4)->GetValue());
    EXPECT_FALSE(Day(0)->GetValue());

    // Day 6 is Sunday. Only the selected entry 1 changes, and its row text follows Describe(true,
    // true).
    ToggleDay(6);
    EXPECT_EQ(Working(1).ToText(), "Fr, Su: 20:00 - 22:00");
    EXPECT_EQ(Working(0).ToText(), before);
    EXPECT_EQ(List()->GetItemText(1, 0).utf8_string(), Working(1).Describe(true, true));
    EXPECT_EQ(m_changes, 1);
}

// Add takes the times the edits show: a mistyped one is named and adds nothing.
TEST_F(ScheduleEditor, AddWithAMistypedTimeAddsNothing) {
    Load({Weekdays({2}, "08:00", "12:00")});
    Select(0);
    qm::test::CollectedMessages messages;
    // 60 minutes is out of range. The two Take calls check that each Add with a bad time produces
    // exactly one message and adds nothing.
    Edit(CScheduleEditor::IDC_STOP)->SetValue("12:60");
    m_editor->OnAdd();
    EXPECT_EQ(messages.Take().size(), 1u);
    EXPECT_EQ(m_editor->GetWorkingList().size(), 1u);
    EXPECT_EQ(Working(0).ToText(), "We: 08:00 - 12:00");
    Edit(CScheduleEditor::IDC_STOP)->SetValue("12:30");
    m_editor->OnAdd();
    EXPECT_TRUE(messages.Take().empty());
    ASSERT_EQ(m_editor->GetWorkingList().size(), 2u);
    // Add creates a new entry from the edits and leaves the selected entry 0 as it was.
    EXPECT_EQ(Working(1).ToText(), "We: 08:00 - 12:30");
}

TEST_F(ScheduleEditor, DeselectingDisablesTheControlsAndKeepsTheirTexts) {
    Load({Weekdays({3}, "06:30", "07:45")});
    Select(0);
    // Clears only the selected state, which deselects the row.
    List()->SetItemState(0, 0, wxLIST_STATE_SELECTED);
    wxYield();
    EXPECT_FALSE(Edit(CScheduleEditor::IDC_START)->IsEnabled());
    EXPECT_EQ(Edit(CScheduleEditor::IDC_START)->GetValue(), "06:30");
    // A write-back from the disabled, deselected controls must not alter the entry.
    m_editor->WriteBack();
    EXPECT_EQ(Working(0).ToText(), "Th: 06:30 - 07:45");
}

TEST_F(ScheduleEditor, DateEntryShownAndWrittenBackKeepsItsDays) {
    // Ends at midnight and before the start: both must not move a day at each edit.
    Load({Dates("01.08.2030 - 15.08.2030: 20:00 - 24:00"), Dates("03.09.2030: 22:00 - 06:00"),
          Dates("01.03.2030 - 20.06.2030: 08:00 - 09:00")});
    for (long row = 0; row < 3; ++row) {
        const std::string before = Working(row).ToText();
        Select(row);
        EXPECT_TRUE(static_cast<wxRadioButton*>(m_editor->FindWindow(CScheduleEditor::IDC_DAY))
                        ->GetValue());
        m_editor->WriteBack();
        // Writing back twice catches a day shift that would build up with each write.
        m_editor->WriteBack();
        EXPECT_EQ(Working(row).ToText(), before) << row;
    }
}

TEST_F(ScheduleEditor, CalendarRefusesARangeOverSixtyDays) {
    Load({Dates("01.08.2030: 08:00 - 09:00")});
    Select(0);
    CRangeCalendar* calendar = m_editor->GetCalendar();
    // The second argument true extends the range from 01.08; false, as used below, starts a new
    // single day. Aug 1 through Sep 30 is 31 + 30 = 61 days, so the range is refused and the entry
    // stays as it was.
    calendar->SelectDay(wxDateTime(30, wxDateTime::Sep, 2030), true); // 61 days
    EXPECT_EQ(Working(0).ToText(), "01.08.2030: 08:00 - 09:00");
    calendar->SelectDay(wxDateTime(29, wxDateTime::Sep, 2030), true); // 60 days
    EXPECT_EQ(Working(0).ToText(), "01.08.2030 - 29.09.2030: 08:00 - 09:00");
    calendar->SelectDay(wxDateTime(5, wxDateTime::Aug, 2030), false);
    EXPECT_EQ(Working(0).ToText(), "05.08.2030: 08:00 - 09:00");
}

TEST_F(ScheduleEditor, DeleteAndCopyLeaveTheCameraListUntilCopied) {
    Load({Weekdays({0}, "01:00", "02:00"), Weekdays({1}, "03:00", "04:00")});
    Select(0);
    m_editor->OnDelete();
    EXPECT_EQ(m_changes, 1);
    ASSERT_EQ(m_editor->GetWorkingList().size(), 1u);
    EXPECT_EQ(m_schedule.size(), 2u);
    m_editor->CopyTo(m_schedule);
    // Copying twice still leaves one entry, so CopyTo replaces the target's contents rather than
    // appending. The copied entry is a separate object from the working one.
    m_editor->CopyTo(m_schedule);
    ASSERT_EQ(m_schedule.size(), 1u);
    EXPECT_EQ(m_schedule[0]->ToText(), "Tu: 03:00 - 04:00");
    EXPECT_NE(m_schedule[0].get(), &Working(0));
}

} // namespace
