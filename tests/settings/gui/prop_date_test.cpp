#include "engine/quillmere_doc.h"
#include "settings/gui/prop_date.h"
#include "settings/gui/schedule_editor.h"

#include <gtest/gtest.h>
#include <wx/checkbox.h>

namespace {

class PropDate : public ::testing::Test {
protected:
    void SetUp() override {
        auto entry = std::make_unique<CScheduleEntry>();
        ASSERT_TRUE(entry->FromText("Mo, Fr: 08:00 - 18:00"));
        m_doc.m_schedule.push_back(std::move(entry));
        m_doc.m_autoStart = TRUE;
        m_page = new CPropDate(&m_doc);
        m_sheet.AddPage(m_page);
        m_sheet.Show();
    }

    // Adds an entry, deletes the first and unchecks Auto Start.
    void Edit() {
        m_page->GetEditor()->OnAdd();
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
    m_sheet.PressCancel();
    ASSERT_EQ(m_doc.m_schedule.size(), 1u);
    EXPECT_EQ(m_doc.m_schedule[0]->ToText(), "Mo, Fr: 08:00 - 18:00");
    EXPECT_TRUE(m_doc.m_autoStart);
}

TEST_F(PropDate, ApplyReplacesScheduleAndAutoStartAndKeepsEditing) {
    Edit();
    EXPECT_TRUE(m_page->IsModified());
    ASSERT_TRUE(m_sheet.PressApply());
    ASSERT_EQ(m_doc.m_schedule.size(), 2u);
    EXPECT_EQ(m_doc.m_schedule[1]->ToText(), "Mo, Tu, We, Th, Fr, Sa, Su: 00:00 - 00:00");
    EXPECT_FALSE(m_doc.m_autoStart);
    // The added entry stays selected; a second Apply works on the same working copy.
    m_page->GetEditor()->OnDelete();
    ASSERT_TRUE(m_sheet.PressApply());
    ASSERT_EQ(m_doc.m_schedule.size(), 1u);
    EXPECT_EQ(m_doc.m_schedule[0]->ToText(), "Mo, Fr: 08:00 - 18:00");
}

} // namespace
