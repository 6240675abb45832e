/*
 * Tests CPropertySheet's page lifecycle by having each LoggingPage append "<page>:<call>" to a
 * CallLog it shares with the test, then comparing that log with the expected order after showing,
 * tab switches, OK, Apply and Cancel. The fixture adds three pages, "a", "b" and "c", at indices
 * 0, 1 and 2, so a page's index in the book matches its place in the log. HelpCountingSheet
 * replaces ShowHelp with a counter, so help tests can count requests without opening anything. The
 * last test loads an XRC resource from memory and checks that a page naming a panel in it is built
 * from that panel.
 */
#include "settings/gui/property_sheet.h"

#include <cstring>
#include <gtest/gtest.h>
#include <string>
#include <vector>
#include <wx/app.h>
#include <wx/bookctrl.h>
#include <wx/mstream.h>
#include <wx/textctrl.h>
#include <wx/xml/xml.h>
#include <wx/xrc/xmlres.h>

namespace {

// Every call a page receives, as "<page>:<call>", in order.
using CallLog = std::vector<std::string>;

// OnKillActive and OnApply log before they check their flags, so a refusal still shows in the log.
// Clearing m_allowLeave or m_allowApply makes the matching call return false.
class LoggingPage : public CPropertyPage {
public:
    LoggingPage(CallLog& log, const std::string& name, const wxString& xrcPanel = wxString())
        : CPropertyPage(name, xrcPanel), m_log(log), m_name(name) {}

    bool OnInitDialog() override { return Note("init"); }
    bool OnSetActive() override { return Note("set"); }
    bool OnKillActive() override { return Note("kill") && m_allowLeave; }
    bool OnApply() override {
        Note("apply");
        // The base OnApply runs only when m_allowApply is set, because of short-circuiting, and
        // its result is passed on.
        return m_allowApply && CPropertyPage::OnApply();
    }
    void OnCancel() override { Note("cancel"); }

    bool m_allowLeave = true;
    bool m_allowApply = true;

private:
    // Always returns true, so a callback can return Note's result directly.
    bool Note(const char* call) {
        m_log.push_back(m_name + ":" + call);
        return true;
    }

    // A reference: the log passed in must outlive the page.
    CallLog& m_log;
    std::string m_name;
};

class HelpCountingSheet : public CPropertySheet {
public:
    using CPropertySheet::CPropertySheet;
    void ShowHelp() override { ++m_helpShown; }
    int m_helpShown = 0;
};

class PropertySheetTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Fixed order a, b, c, so page indices 0, 1, 2 map to those names in the expected logs.
        for (const char* name : {"a", "b", "c"}) {
            m_pages.push_back(new LoggingPage(m_log, name));
            m_sheet.AddPage(m_pages.back());
        }
    }

    // Shows the sheet without a modal loop and forgets what showing logged.
    void ShowFresh() {
        m_sheet.Show();
        m_log.clear();
    }

    // Dereferences the result directly; every fixture sheet is expected to have an Apply button,
    // as NoHelpButtonWithoutAPageThatHasHelp checks.
    bool ApplyEnabled() { return m_sheet.FindWindow(wxID_APPLY)->IsEnabled(); }

    CallLog m_log;
    HelpCountingSheet m_sheet{nullptr, "Sheet"};
    std::vector<LoggingPage*> m_pages;
};

TEST_F(PropertySheetTest, PagesAreBuiltOnFirstDisplayAndActivatedEachTime) {
    m_sheet.Show();
    EXPECT_EQ(m_log, (CallLog{"a:init", "a:set"}));
    // Page b was never selected, so it is never built.
    EXPECT_FALSE(m_pages[1]->IsBuilt());
    m_log.clear();
    // A tab click changes the selection with events.
    m_sheet.GetBookCtrl()->SetSelection(2);
    m_sheet.GetBookCtrl()->SetSelection(0);
    // Page c is initialised on its first display only. Returning to a gives "set" without a second
    // "init".
    EXPECT_EQ(m_log, (CallLog{"a:kill", "c:init", "c:set", "c:kill", "a:set"}));
    EXPECT_FALSE(m_pages[1]->IsBuilt());
}

TEST_F(PropertySheetTest, OkAsksTheActivePageThenAppliesShownPagesInOrderAndEnds) {
    ShowFresh();
    ASSERT_TRUE(m_sheet.SetActivePage(2));
    m_log.clear();
    EXPECT_TRUE(m_sheet.PressOk());
    // OK first asks the active page c to leave, then applies only built pages in index order. Page
    // b is skipped because it was never shown.
    EXPECT_EQ(m_log, (CallLog{"c:kill", "a:apply", "c:apply"}));
    EXPECT_EQ(m_sheet.GetReturnCode(), wxID_OK);
    EXPECT_FALSE(m_sheet.IsShown());
}

TEST_F(PropertySheetTest, ApplyAppliesAndKeepsTheSheetOpen) {
    ShowFresh();
    EXPECT_TRUE(m_sheet.PressApply());
    EXPECT_EQ(m_log, (CallLog{"a:kill", "a:apply"}));
    EXPECT_TRUE(m_sheet.IsShown());
}

TEST_F(PropertySheetTest, ARefusingPageKeepsItsTabAndStopsOk) {
    ShowFresh();
    m_pages[0]->m_allowLeave = false;
    m_sheet.GetBookCtrl()->SetSelection(1);
    // Flushes any queued events, so a deferred switch back to the refusing tab has landed before
    // the checks.
    wxTheApp->ProcessPendingEvents();
    EXPECT_EQ(m_sheet.GetActiveIndex(), 0);
    EXPECT_EQ(m_sheet.GetBookCtrl()->GetSelection(), 0);
    EXPECT_FALSE(m_pages[1]->IsBuilt());
    EXPECT_FALSE(m_sheet.SetActivePage(1));
    EXPECT_FALSE(m_sheet.PressOk());
    EXPECT_TRUE(m_sheet.IsShown());
    // Three requests, each asking a once: the tab click, SetActivePage and PressOk.
    EXPECT_EQ(m_log, (CallLog{"a:kill", "a:kill", "a:kill"}));
}

TEST_F(PropertySheetTest, AFailedApplyStopsAtThatPageAndShowsIt) {
    ShowFresh();
    ASSERT_TRUE(m_sheet.SetActivePage(2));
    // Visiting c and then b builds all three pages and leaves b, at index 1, active.
    ASSERT_TRUE(m_sheet.SetActivePage(1));
    m_pages[1]->m_allowApply = false;
    m_log.clear();
    EXPECT_FALSE(m_sheet.PressOk());
    // Page c is never applied because the apply loop stops at b's refusal, and b stays the active
    // page.
    EXPECT_EQ(m_log, (CallLog{"b:kill", "a:apply", "b:apply"}));
    EXPECT_EQ(m_sheet.GetActiveIndex(), 1);
    EXPECT_TRUE(m_sheet.IsShown());
}

TEST_F(PropertySheetTest, CancelTellsEveryShownPageAndEnds) {
    ShowFresh();
    ASSERT_TRUE(m_sheet.SetActivePage(1));
    m_log.clear();
    m_sheet.PressCancel();
    // Cancel skips the leave check and reaches only the built pages a and b, in order.
    EXPECT_EQ(m_log, (CallLog{"a:cancel", "b:cancel"}));
    EXPECT_EQ(m_sheet.GetReturnCode(), wxID_CANCEL);
}

TEST_F(PropertySheetTest, ApplyIsEnabledWhileAPageIsModified) {
    ShowFresh();
    EXPECT_FALSE(ApplyEnabled());
    ASSERT_TRUE(m_sheet.SetActivePage(1));
    m_pages[1]->SetModified();
    EXPECT_TRUE(ApplyEnabled());
    // A click on the button applies and leaves nothing modified.
    wxCommandEvent click(wxEVT_BUTTON, wxID_APPLY);
    click.SetEventObject(m_sheet.FindWindow(wxID_APPLY));
    // Sends the event through the button's own handler, so it takes the same route as a real
    // click.
    m_sheet.FindWindow(wxID_APPLY)->GetEventHandler()->ProcessEvent(click);
    EXPECT_FALSE(m_pages[1]->IsModified());
    EXPECT_FALSE(ApplyEnabled());
}

TEST(PropertySheetHelp, HelpButtonAndF1ShowHelpOnceEachWhenAPageHasHelp) {
    CallLog log;
    HelpCountingSheet sheet(nullptr, "Sheet");
    auto* page = new LoggingPage(log, "a");
    page->SetHasHelp(true);
    sheet.AddPage(page);
    sheet.Show();
    wxWindow* help = sheet.FindWindow(wxID_HELP);
    ASSERT_NE(help, nullptr);
    wxCommandEvent click(wxEVT_BUTTON, wxID_HELP);
    click.SetEventObject(help);
    help->GetEventHandler()->ProcessEvent(click);
    EXPECT_EQ(sheet.m_helpShown, 1);
    // F1 arrives as a char hook on the page, not on the sheet, and must still reach the sheet's
    // help.
    wxKeyEvent f1(wxEVT_CHAR_HOOK);
    f1.m_keyCode = WXK_F1;
    page->GetEventHandler()->ProcessEvent(f1);
    EXPECT_EQ(sheet.m_helpShown, 2);
}

TEST(PropertySheetHelp, NoHelpButtonWithoutAPageThatHasHelp) {
    CallLog log;
    CPropertySheet sheet(nullptr, "Sheet");
    sheet.AddPage(new LoggingPage(log, "a"));
    sheet.Show();
    EXPECT_EQ(sheet.FindWindow(wxID_HELP), nullptr);
    // The Apply button is present even without help.
    EXPECT_NE(sheet.FindWindow(wxID_APPLY), nullptr);
}

TEST(PropertySheetXrc, APageNamingAnXrcPanelGetsItsControls) {
    // One panel, "TestXrcPage", holding a text control "IDC_TEXT" whose value is "filled".
    const char* xrc = R"(<?xml version="1.0"?>
<resource xmlns="http://www.wxwidgets.org/wxxrc" version="2.5.3.0">
  <object class="wxPanel" name="TestXrcPage">
    <object class="wxBoxSizer"><orient>wxVERTICAL</orient>
      <object class="sizeritem"><object class="wxTextCtrl" name="IDC_TEXT"><value>filled</value></object></object>
    </object>
  </object>
</resource>)";
    wxMemoryInputStream stream(xrc, std::strlen(xrc));
    auto* document = new wxXmlDocument(stream);
    ASSERT_TRUE(document->IsOk());
    // The document must be loaded before the page is shown, because the page builds its controls
    // from the panel on first display.
    ASSERT_TRUE(wxXmlResource::Get()->LoadDocument(document, "property_sheet_test.xrc"));
    CallLog log;
    CPropertySheet sheet(nullptr, "Sheet");
    // The third argument names the XRC panel the page is built from.
    auto* page = new LoggingPage(log, "x", "TestXrcPage");
    sheet.AddPage(page);
    sheet.Show();
    auto* text = XRCCTRL(*page, "IDC_TEXT", wxTextCtrl);
    ASSERT_NE(text, nullptr);
    EXPECT_EQ(text->GetValue(), "filled");
    // An XRC page gets the same init-then-set sequence as a plain page.
    EXPECT_EQ(log, (CallLog{"x:init", "x:set"}));
}

} // namespace
