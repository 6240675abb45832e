/*
 * Tests the external-switch settings page, CPropExt. Each fixture test installs a joystick source
 * in which only joystick 1 answers, writes the camera's switch settings through the document's
 * records, and then builds and shows the page in a sheet; OK or Apply writes the page back to
 * those records. A test without the fixture repeats this for each case on a fresh document and
 * reads the values back from a saved file. Further checks cover when Apply becomes enabled, fields
 * greyed by their checkbox, the poll period's range, and the colour and marker of the reading bar.
 */
#include "engine/camera_settings_fields.h"
#include "engine/quillmere_doc.h"
#include "platform/joystick.h"
#include "settings/gui/prop_ext.h"
#include "support/collected_messages.h"
#include "support/temp_dir.h"

#include <gtest/gtest.h>
#include <wx/checkbox.h>
#include <wx/choice.h>
#include <wx/textctrl.h>

namespace {

// Only joystick 1 is plugged in.
class OneJoystick : public qm::JoystickSource {
public:
    // Resets the state and reports a joystick as present only for number 1, so the page lists just
    // that one.
    bool Read(int number, qm::JoystickState& state) override {
        state = qm::JoystickState{};
        return number == 1;
    }
};

class PropExt : public ::testing::Test {
protected:
    // The source is installed before any page is built, so the page's port list queries it.
    // TearDown removes it so that later tests do not reach a destroyed member.
    void SetUp() override { qm::InstallJoystickSource(&m_joystick); }
    void TearDown() override { qm::InstallJoystickSource(nullptr); }

    // Every switch field the tests read back is written before the page exists, so the page starts
    // from known flags, channels and kept-pictures count.
    void Open(int triggerFlags, int switchFlags) {
        m_doc.Records().Edit([&](CCameraRecordSet& records) {
            records.m_switchSettings.m_triggerFlags = triggerFlags;
            records.m_switchSettings.m_switchFlags = switchFlags;
            records.m_switchSettings.m_triggerChannel = 4;
            records.m_switchSettings.m_switchChannel = 2;
            records.m_switchSettings.m_triggerPicturesKept = 7;
        });
        m_page = new CPropExt(&m_doc);
        m_sheet.AddPage(m_page);
        m_sheet.Show();
    }
    wxChoice* Choice(int id) const { return static_cast<wxChoice*>(m_page->FindWindow(id)); }

    OneJoystick m_joystick;
    CQuillmereDoc m_doc;
    CPropertySheet m_sheet{nullptr, "Sheet"};
    CPropExt* m_page = nullptr;
};

TEST_F(PropExt, PortListHoldsOnlyAnsweringJoysticksAndStoresTheirIds) {
    Open(0x13, 0x11);
    // The one answering joystick, number 1, is listed under the label "Gameport 2", and the stored
    // trigger flags 0x13 select it.
    ASSERT_EQ(Choice(CPropExt::IDC_TRIGGER_PORT)->GetCount(), 1u);
    EXPECT_EQ(Choice(CPropExt::IDC_TRIGGER_PORT)->GetString(0), "Gameport 2");
    EXPECT_EQ(Choice(CPropExt::IDC_TRIGGER_PORT)->GetSelection(), 0);
    // SetModified makes OK write the page back even though nothing was edited, and every value
    // must come back unchanged.
    m_page->SetModified();
    ASSERT_TRUE(m_sheet.PressOk());
    EXPECT_EQ(m_doc.Records().Switches().m_triggerFlags, 0x13);
    EXPECT_EQ(m_doc.Records().Switches().m_switchFlags, 0x11);
    EXPECT_EQ(m_doc.Records().Switches().m_triggerChannel, 4);
    EXPECT_EQ(m_doc.Records().Switches().m_switchChannel, 2);
    EXPECT_EQ(m_doc.Records().Switches().m_triggerPicturesKept, 7);
}

TEST_F(PropExt, OpeningTheSheetOnThePageLeavesApplyDisabledUntilAnEdit) {
    Open(0x13, 0x11);
    EXPECT_FALSE(m_page->IsModified());
    EXPECT_FALSE(m_sheet.FindWindow(wxID_APPLY)->IsEnabled());
    // wxTextCtrl::SetValue sends a text event, and that event is what enables Apply.
    static_cast<wxTextCtrl*>(m_page->FindWindow(CPropExt::IDC_HOLD))->SetValue("12");
    EXPECT_TRUE(m_sheet.FindWindow(wxID_APPLY)->IsEnabled());
}

TEST_F(PropExt, AnAbsentJoystickKeepsItsNumber) {
    // These flags name a joystick that does not answer, so the choice selects nothing. OK must
    // still store the flags as they were instead of dropping the number.
    Open(0x31, 0x32);
    EXPECT_EQ(Choice(CPropExt::IDC_TRIGGER_PORT)->GetSelection(), wxNOT_FOUND);
    ASSERT_TRUE(m_sheet.PressOk());
    EXPECT_EQ(m_doc.Records().Switches().m_triggerFlags, 0x31);
    EXPECT_EQ(m_doc.Records().Switches().m_switchFlags, 0x32);
}

TEST_F(PropExt, KeepLatestUncheckedStoresZeroAndDisabledTriggerStillWritesItsValues) {
    Open(0x11, 0);
    // wxCheckBox::SetValue sends no event, so UpdateFlags is called below to grey the fields that
    // follow these boxes.
    static_cast<wxCheckBox*>(m_page->FindWindow(CPropExt::IDC_KEEP_LATEST))->SetValue(false);
    static_cast<wxCheckBox*>(m_page->FindWindow(CPropExt::IDC_TRIGGER_ENABLE))->SetValue(false);
    // The period typed as "1 min 30 s" is stored in milliseconds: 90 s gives 90000.
    static_cast<wxTextCtrl*>(m_page->FindWindow(CPropExt::IDC_PERIOD))->SetValue("1 min 30 s");
    static_cast<wxTextCtrl*>(m_page->FindWindow(CPropExt::IDC_HOLD))->SetValue("25");
    m_page->UpdateFlags();
    EXPECT_FALSE(m_page->FindWindow(CPropExt::IDC_PERIOD)->IsEnabled());
    EXPECT_FALSE(m_page->FindWindow(CPropExt::IDC_TRIGGER_PORT)->IsEnabled());
    // With Keep Latest unchecked, the kept-pictures count stores 0. Unchecking the enable box
    // clears only the 0x01 bit of the trigger flags, so 0x11 becomes 0x10. The greyed period and
    // hold are stored anyway.
    ASSERT_TRUE(m_sheet.PressOk());
    EXPECT_EQ(m_doc.Records().Switches().m_triggerPicturesKept, 0);
    EXPECT_EQ(m_doc.Records().Switches().m_triggerPollPeriod, 90000);
    EXPECT_EQ(m_doc.Records().Switches().m_triggerHold, 25);
    EXPECT_EQ(m_doc.Records().Switches().m_triggerFlags, 0x10);
}

// The page takes the trigger's poll period only in the range the field lets a user type.
TEST_F(PropExt, ThePollPeriodIsTakenOnlyInItsFieldsRange) {
    Open(0x11, 0);
    // The value before any edit, which a refused entry must leave in place.
    const int stored = m_doc.Records().Switches().m_triggerPollPeriod;
    const struct {
        const char* typed;
        bool applied;
        int stored;
    } cases[] = {{"0", false, stored}, {"2 s", true, 2000}};
    qm::test::CollectedMessages messages;
    for (const auto& c : cases) {
        static_cast<wxTextCtrl*>(m_page->FindWindow(CPropExt::IDC_PERIOD))->SetValue(c.typed);
        // Marks the page modified on each round so that Apply writes again.
        m_page->SetModified();
        // "0" is refused with one message and leaves the stored period unchanged; "2 s" is taken
        // and stored as 2000 ms.
        EXPECT_EQ(m_sheet.PressApply(), c.applied) << c.typed;
        EXPECT_EQ(m_doc.Records().Switches().m_triggerPollPeriod, c.stored) << c.typed;
        EXPECT_EQ(messages.Take().size(), c.applied ? 0u : 1u) << c.typed;
    }
}

struct ReadingCase {
    int percent;
    wxColour colour;
    int markerLeft; // in a 110-pixel control
};

void PrintTo(const ReadingCase& c, std::ostream* out) {
    *out << c.percent << " percent";
}

class ReadingBar : public ::testing::TestWithParam<ReadingCase> {};

// Both helpers are static, so no page is built here. The colour turns from green to yellow at 50
// and to red at 60. For a 110-pixel control, each case expects the marker's left edge at the same
// number as the percent, from 0 through 100.
TEST_P(ReadingBar, ColourAndMarkerFollowThePercent) {
    EXPECT_EQ(CPropExt::ReadingColour(GetParam().percent), GetParam().colour);
    EXPECT_EQ(CPropExt::MarkerLeft(110, GetParam().percent), GetParam().markerLeft);
}

INSTANTIATE_TEST_SUITE_P(Settings, ReadingBar,
                         ::testing::Values(ReadingCase{49, wxColour(0, 255, 0), 49},
                                           ReadingCase{50, wxColour(255, 255, 0), 50},
                                           ReadingCase{59, wxColour(255, 255, 0), 59},
                                           ReadingCase{60, wxColour(255, 0, 0), 60},
                                           ReadingCase{0, wxColour(0, 255, 0), 0},
                                           ReadingCase{100, wxColour(255, 0, 0), 100}));

// A count that holds no number in its range stops OK with a word naming it, until it does; a
// count that is not in use (disabled) keeps the camera's value. Judged on the saved file.
TEST_F(PropExt, ACountWithoutANumberIsNamedAndADisabledOneKeepsTheCamerasValue) {
    // Each case names the field, the text typed into it and the state of Keep Latest; message is
    // the one refusal OK must show.
    const struct {
        const char* name;
        int id;
        const char* text;
        bool keepLatest;
        const char* message; // empty: OK goes through at once
    } cases[] = {
        {"hold cleared", CPropExt::IDC_HOLD, "", true,
         "\"Save also the following ... images\" takes a whole number from 0 to 1000000. "
         "Please correct it."},
        {"pre-event beyond the ring", CPropExt::IDC_PRE_EVENT, "5000", true,
         "\"Save also the previous ... images\" takes a whole number from 0 to 1000. Please "
         "correct it."},
        {"latest cleared", CPropExt::IDC_LATEST_COUNT, "", true,
         "\"Keep only the latest ... images\" takes a whole number from 0 to 1000000. Please "
         "correct it."},
        {"latest cleared while not kept", CPropExt::IDC_LATEST_COUNT, "", false, ""},
    };
    qm::test::CollectedMessages messages;
    qm::test::TempDir folder;
    const std::string file = (folder.Path() / "Door.qlm").string();
    for (const auto& c : cases) {
        // Each case gets a fresh document and sheet, so one case's refused edit cannot carry into
        // the next.
        CQuillmereDoc doc;
        doc.SetDefaults();
        doc.Records().Edit([&](CCameraRecordSet& records) {
            records.m_switchSettings.m_triggerFlags = 0x11;
            records.m_switchSettings.m_triggerHold = 4;
            records.m_switchSettings.m_preTriggerPictures = 6;
            records.m_switchSettings.m_triggerPicturesKept = 7;
        });
        // The sheet is created with new and ended with Destroy below, as is done with wx windows.
        auto* sheet = new CPropertySheet(nullptr, "Sheet");
        auto* page = new CPropExt(&doc);
        sheet->AddPage(page);
        sheet->Show();
        static_cast<wxCheckBox*>(page->FindWindow(CPropExt::IDC_KEEP_LATEST))
            ->SetValue(c.keepLatest);
        // UpdateFlags applies Keep Latest to the enabled state of the latest count, because the
        // checkbox's SetValue sends no event.
        page->UpdateFlags();
        auto* edit = static_cast<wxTextCtrl*>(page->FindWindow(c.id));
        edit->SetValue(c.text);
        // A message with no characters marks a case that OK accepts at once.
        const bool refused = *c.message != '\0';
        EXPECT_EQ(sheet->PressOk(), !refused) << c.name;
        EXPECT_EQ(messages.Take(),
                  refused ? std::vector<std::string>{c.message} : std::vector<std::string>{})
            << c.name;
        // After a refusal OK has written nothing, which the untouched hold of 4 shows. Typing 3
        // into the named field then lets OK through.
        if (refused) {
            EXPECT_EQ(doc.Records().Switches().m_triggerHold, 4) << c.name;
            edit->SetValue("3");
            EXPECT_TRUE(sheet->PressOk()) << c.name;
        }
        // Saving and reopening the file checks what OK stored rather than what the page shows.
        sheet->Destroy();
        ASSERT_TRUE(doc.OnSaveDocument(file)) << c.name;
        CQuillmereDoc saved;
        ASSERT_TRUE(saved.OnOpenDocument(file)) << c.name;
        const CSwitchSettings& stored = saved.Records().Switches();
        EXPECT_EQ(stored.m_triggerHold, c.id == CPropExt::IDC_HOLD ? 3 : 4) << c.name;
        EXPECT_EQ(stored.m_preTriggerPictures, c.id == CPropExt::IDC_PRE_EVENT ? 3 : 6) << c.name;
        // Kept pictures are 0 whenever Keep Latest is off, 3 when their own field was refused and
        // then retyped, and otherwise the 7 written above. For example, "latest cleared while not
        // kept" gives 0 even though its field is empty.
        EXPECT_EQ(stored.m_triggerPicturesKept, !c.keepLatest                                   ? 0
                                                : refused && c.id == CPropExt::IDC_LATEST_COUNT ? 3
                                                                                                : 7)
            << c.name;
    }
}

} // namespace
