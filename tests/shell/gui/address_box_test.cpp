#include "engine/app_services.h"
#include "platform/gui/wx_dispatch.h"
#include "shell/gui/child_frame.h"
#include "shell/gui/main_frame.h"
#include "shell/gui/qm_html_view.h"
#include "shell/gui/shell_ids.h"
#include "shell/gui/tab_strip_wnd.h"
#include "support/camera_pages.h"
#include "support/gui_events.h"

#include <gtest/gtest.h>
#include <optional>
#include <utility>
#include <wx/artprov.h>
#include <wx/aui/auibar.h>
#include <wx/combobox.h>

namespace {

using qm::test::RunEventsUntil;

constexpr int kHtmlTab = 2;

// The HTML view of a camera window in the main frame, beside the frame's own address box.
class AddressBox : public ::testing::Test {
protected:
    void SetUp() override {
        m_pages.emplace();
        m_main = m_pages->Main();
        CQuillmereView* view = m_pages->Open("Door", m_pages->Dir() / "Images");
        ASSERT_TRUE(view);
        CChildFrame* child = view->GetChildFrame();
        child->GetTabStrip()->SetActiveTab(kHtmlTab);
        m_html = dynamic_cast<CQMHtmlView*>(child->GetTabStrip()->GetView(kHtmlTab));
        ASSERT_TRUE(m_html);
        m_box = dynamic_cast<wxComboBox*>(m_main->GetAddressToolBar()->FindWindow(1108));
        ASSERT_TRUE(m_box);
        m_main->Show();
        RunEventsUntil([this] { return !m_html->IsBusy(); });
    }
    void TearDown() override { m_pages.reset(); }

    // A command as the frame's accelerators and tools hand it over.
    void Command(UINT command) {
        wxCommandEvent event(wxEVT_MENU, MenuIdOf(static_cast<int>(command)));
        event.SetEventObject(m_main);
        m_main->ProcessWindowEvent(event);
    }

    qm::gui::WxDispatch m_dispatch;
    std::optional<qm::test::CameraPages> m_pages;
    CMainFrame* m_main = nullptr;
    CQMHtmlView* m_html = nullptr;
    wxComboBox* m_box = nullptr;
};

// Greying what no command answers must leave the bars' controls to the user, and the bars
// themselves, whose row a greyed bar would take along.
TEST_F(AddressBox, StaysEnabledWhileTheCommandsNobodyAnswersAreGreyed) {
    wxAuiToolBar* address = m_main->GetAddressToolBar();
    const int unanswered = wxWindow::NewControlId();
    address->AddTool(unanswered, "unanswered", wxArtProvider::GetBitmap(wxART_CROSS_MARK));
    qm::test::RunEventRounds(3);
    EXPECT_TRUE(m_box->IsEnabled());
    EXPECT_TRUE(address->IsEnabled());
    for (const auto& [id, greyed] : {std::pair{1108, false}, std::pair{address->GetId(), false},
                                     std::pair{unanswered, true}}) {
        wxUpdateUIEvent update(id);
        update.SetEventObject(address);
        address->GetEventHandler()->ProcessEvent(update);
        EXPECT_EQ(update.GetSetEnabled() && !update.GetEnabled(), greyed) << id;
    }
}

// The program's own pages open in the tab from the typed address, and Go and F5 again and again,
// while a load may still run, leave the view working (the test runs under AddressSanitizer).
TEST_F(AddressBox, ATypedAddressOfTheProgramsOwnPagesOpensInTheTabAndGoAndF5Repeat) {
    qm::test::RunEventRounds(3);
    ASSERT_TRUE(m_box->IsEnabled());
    const std::string manual = CQMHtmlView::GetBuiltInAddress();
    m_box->SetValue(wxString::FromUTF8(manual));
    Command(ID_HTML_OPEN);
    ASSERT_TRUE(RunEventsUntil([this] { return !m_html->IsBusy(); }));
    EXPECT_EQ(m_html->GetLocation(), manual);
    EXPECT_NE(m_html->ToText().Find("Quillmere manual"), wxNOT_FOUND);
    EXPECT_EQ(m_box->GetString(0).utf8_string(), manual);

    for (int round = 0; round < 10; ++round) {
        Command(round % 2 ? ID_HTML_REFRESH : ID_HTML_OPEN);
        qm::test::RunEventRounds(1);
    }
    ASSERT_TRUE(RunEventsUntil([this] { return !m_html->IsBusy(); }));
    EXPECT_EQ(m_html->GetLocation(), manual);
    EXPECT_NE(m_html->ToText().Find("Quillmere manual"), wxNOT_FOUND);
}

} // namespace
