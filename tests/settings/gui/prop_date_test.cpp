/*
 * Tests the schedule page of the camera settings sheet. The fixture gives a document one schedule
 * entry and Auto Start on, then shows a CPropDate page in a sheet. The page's schedule editor
 * edits a working list, and only Apply or OK copies that list and the Auto Start box back into the
 * document; Cancel leaves the document as it was. A parameterized suite types into the Start and
 * Stop edits and checks which texts Apply takes, what it stores, and the message it shows for the
 * rest.
 */
#include "engine/quillmere_doc.h"
#include "settings/gui/prop_date.h"
#include "settings/gui/schedule_editor.h"
#include "support/collected_messages.h"
#include "support/gui_events.h"

#include <gtest/gtest.h>
#include <ostream>
#include <string>
#include <vector>
#include <wx/checkbox.h>
#include <wx/listctrl.h>
#include <wx/textctrl.h>

namespace {

class PropDate : public ::testing::Test {
protected:
    void SetUp() override {
        auto entry = std::make_unique<CScheduleEntry>();
        // The text must parse or SetUp stops the test, because every later expectation compares
        // against this exact entry.
        ASSERT_TRUE(entry->FromText("Mo, Fr: 08:00 - 18:00"));
        m_doc.m_schedule.push_back(std::move(entry));
        m_doc.m_autoStart = TRUE;
        // The page is created and shown only after the document holds its entry and Auto Start.
        m_page = new CPropDate(&m_doc);
        m_sheet.AddPage(m_page);
        m_sheet.Show();
    }

    // Adds an entry, deletes the first and unchecks Auto Start.
    void Edit() {
        // OnAdd appends an entry to the editor's working list and leaves the first entry in place,
        // so Apply later yields two entries: the original first, then the new default.
        m_page->GetEditor()->OnAdd();
        // wxCheckBox::SetValue sends no click event, so this changes only what the box shows until
        // one of the sheet's buttons acts on it.
        static_cast<wxCheckBox*>(m_page->FindWindow(CPropDate::IDC_AUTO_START))->SetValue(false);
    }

    CQuillmereDoc m_doc;
    CPropertySheet m_sheet{nullptr, "Sheet"};
    CPropDate* m_page = nullptr;
};

TEST_F(PropDate, ShowsTheCameraScheduleAndAutoStart) {
    EXPECT_TRUE(
        static_cast<wxCheckBox*>(m_page->FindWindow(CPropDate::IDC_AUTO_START))->GetValue());
    ASSERT_EQ(m_page->GetEditor()->GetWorkingList().size(), 1u);
    EXPECT_EQ(m_page->GetEditor()->GetWorkingList()[0]->ToText(), "Mo, Fr: 08:00 - 18:00");
}

TEST_F(PropDate, CancelKeepsScheduleAndAutoStart) {
    Edit();
    // Cancel must drop both the added entry in the working list and the cleared box.
    m_sheet.PressCancel();
    ASSERT_EQ(m_doc.m_schedule.size(), 1u);
    EXPECT_EQ(m_doc.m_schedule[0]->ToText(), "Mo, Fr: 08:00 - 18:00");
    EXPECT_TRUE(m_doc.m_autoStart);
}

TEST_F(PropDate, ApplyReplacesScheduleAndAutoStartAndKeepsEditing) {
    Edit();
    // The edits above mark the page modified.
    EXPECT_TRUE(m_page->IsModified());
    ASSERT_TRUE(m_sheet.PressApply());
    ASSERT_EQ(m_doc.m_schedule.size(), 2u);
    // The added entry comes second and holds the editor's default: every weekday, from 00:00 to
    // 00:00.
    EXPECT_EQ(m_doc.m_schedule[1]->ToText(), "Mo, Tu, We, Th, Fr, Sa, Su: 00:00 - 00:00");
    EXPECT_FALSE(m_doc.m_autoStart);
    // The added entry stays selected; a second Apply works on the same working copy.
    m_page->GetEditor()->OnDelete();
    ASSERT_TRUE(m_sheet.PressApply());
    ASSERT_EQ(m_doc.m_schedule.size(), 1u);
    EXPECT_EQ(m_doc.m_schedule[0]->ToText(), "Mo, Fr: 08:00 - 18:00");
}

const char* const kStartRefused =
    "\"Start\" takes a time of the day from 00:00 to 24:00, such as \"07:30\". Please correct it.";
const char* const kStopRefused =
    "\"Stop\" takes a time of the day from 00:00 to 24:00, such as \"07:30\". Please correct it.";

struct TimeCase {
    // Window id of the edit typed into, either CScheduleEditor::IDC_START or IDC_STOP.
    int edit;
    const char* typed;
    const char* refusal; // null: taken
    const char* entry;   // the camera's entry after Apply
};

// Names each parameter by its typed text in gtest's output.
void PrintTo(const TimeCase& c, std::ostream* out) {
    *out << '"' << c.typed << '"';
}

class PropDateTime : public PropDate, public ::testing::WithParamInterface<TimeCase> {};

// A time edit takes only a time of the day: anything else leaves the entry and its row as they
// were while it is typed, and Apply names the edit, gives it the focus and keeps the camera's
// schedule.
TEST_P(PropDateTime, TimeEditsTakeOnlyTimesOfTheDay) {
    const TimeCase& c = GetParam();
    CScheduleEditor& editor = *m_page->GetEditor();
    // Selecting row 0 and then pumping two event rounds lets the selection reach the editor, so
    // the time edits work on the first entry.
    auto* list = static_cast<wxListCtrl*>(editor.FindWindow(CScheduleEditor::IDC_LIST));
    list->SetItemState(0, wxLIST_STATE_SELECTED, wxLIST_STATE_SELECTED);
    qm::test::RunEventRounds(2);
    // The row's first cell before typing, used to check that a refused text leaves the row alone.
    const wxString startCell = list->GetItemText(0, 0);
    // Collects only the messages shown from this point on.
    qm::test::CollectedMessages messages;
    // wxTextCtrl::SetValue sends a text event, as typing would.
    static_cast<wxTextCtrl*>(editor.FindWindow(c.edit))->SetValue(c.typed);
    if (c.refusal) {
        EXPECT_EQ(editor.GetWorkingList()[0]->ToText(), c.entry);
        EXPECT_EQ(list->GetItemText(0, 0), startCell);
    }

    // Apply returns false exactly when the text was refused, and the message list then holds that
    // one refusal.
    EXPECT_EQ(m_sheet.PressApply(), c.refusal == nullptr);
    EXPECT_EQ(messages.Take(),
              c.refusal ? std::vector<std::string>{c.refusal} : std::vector<std::string>{});
    ASSERT_EQ(m_doc.m_schedule.size(), 1u);
    EXPECT_EQ(m_doc.m_schedule[0]->ToText(), c.entry);
    if (c.refusal) {
        EXPECT_EQ(wxWindow::FindFocus(), editor.FindWindow(c.edit));
    }
}

// Refused texts leave the entry as it was. Taken texts show how they are stored: a Stop of 24:00
// is written back as 00:00, and " 7:30" with a leading space is stored as 07:30.
INSTANTIATE_TEST_SUITE_P(
    Schedule, PropDateTime,
    ::testing::Values(
        TimeCase{CScheduleEditor::IDC_START, "25:99", kStartRefused, "Mo, Fr: 08:00 - 18:00"},
        TimeCase{CScheduleEditor::IDC_START, "ab", kStartRefused, "Mo, Fr: 08:00 - 18:00"},
        // What the hour arrow makes of 00:15 going down.
        TimeCase{CScheduleEditor::IDC_STOP, "24:15", kStopRefused, "Mo, Fr: 08:00 - 18:00"},
        TimeCase{CScheduleEditor::IDC_STOP, "7", kStopRefused, "Mo, Fr: 08:00 - 18:00"},
        TimeCase{CScheduleEditor::IDC_STOP, "24:00", nullptr, "Mo, Fr: 08:00 - 00:00"},
        TimeCase{CScheduleEditor::IDC_START, "00:00", nullptr, "Mo, Fr: 00:00 - 18:00"},
        TimeCase{CScheduleEditor::IDC_START, "07:30", nullptr, "Mo, Fr: 07:30 - 18:00"},
        TimeCase{CScheduleEditor::IDC_START, " 7:30", nullptr, "Mo, Fr: 07:30 - 18:00"}));

} // namespace
