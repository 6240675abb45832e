/*
 * Exercises CQMHtmlView through the fixture. The tests cover the address history read from and
 * saved to the registry profile, the page built from the template, refreshes set off by document
 * hints, going back and forward, and loading over http from the peer process, including stopping,
 * cancelling and superseding slow or silent fetches. Most tests call MakeView, then Go or a
 * command, then WaitIdle, before checking the text shown, the location, the status line or the
 * history list. Curl asks the peer directly, outside the view.
 */
#include "html_view_fixture.h"
#include "shell/gui/shell_ids.h"
#include "support/command_output.h"

#include <cstdio>
#include <gtest/gtest.h>
#include <signal.h>

namespace {

using namespace std::chrono_literals;
using qm::test::MakeDot;
using qm::test::WriteAll;

std::string Curl(const std::string& url) {
    // The URL is single-quoted for the shell; the ten-second limit keeps a stuck peer from holding
    // the test.
    return qm::test::CommandOutput("curl -s --max-time 10 '" + url + "'");
}

using HtmlView = qm::test::HtmlViewTest;

TEST_F(HtmlView, WithoutStoredHistoryTheBuiltInAddressIsOffered) {
    MakeView(false);
    // With nothing stored, the list holds exactly one entry, the built-in address.
    EXPECT_EQ(History(), std::vector<std::string>{CQMHtmlView::GetBuiltInAddress()});
}

TEST_F(HtmlView, StoredHistoryLoadsUpToTheFirstGapInItsOrder) {
    CRegistry key(HKEY_CURRENT_USER);
    key.Create(qm::test::kProgramKey);
    // URL4 is never written, so loading stops after URL3 and URL5 is not read.
    for (int i : {0, 1, 2, 3, 5}) {
        key.WriteString("URL" + std::to_string(i), "http://example.test/" + std::to_string(i));
    }
    // WWWAddress is expected first, ahead of the numbered entries.
    key.WriteString("WWWAddress", "http://start.test/");
    MakeView(false);
    const std::vector<std::string> expected{"http://start.test/", "http://example.test/0",
                                            "http://example.test/1", "http://example.test/2",
                                            "http://example.test/3"};
    EXPECT_EQ(History(), expected);
}

TEST_F(HtmlView, AnAddressDifferingOnlyInCaseReplacesItsEntryAtTheTop) {
    MakeView(false);
    m_view->AddUrlToHistory("http://Camera.test/Page.htm");
    m_view->AddUrlToHistory("http://other.test/");
    // Entries compare without case: this call replaces the first entry and moves it to the top.
    // The empty address after it adds nothing, and the built-in address that started the list
    // stays last.
    m_view->AddUrlToHistory("HTTP://camera.test/page.htm");
    m_view->AddUrlToHistory("");
    const std::vector<std::string> expected{"HTTP://camera.test/page.htm", "http://other.test/",
                                            CQMHtmlView::GetBuiltInAddress()};
    EXPECT_EQ(History(), expected);
    EXPECT_EQ(m_address->GetSelection(), 0);
    // One URLn is written per entry from 0, so with three entries URL2 is the last and URL3 reads
    // back empty.
    m_view->SaveHistory();
    CRegistry key(qm::test::kProgramKey, HKEY_CURRENT_USER);
    EXPECT_EQ(key.ReadString("URL0"), "HTTP://camera.test/page.htm");
    EXPECT_EQ(key.ReadString("URL2"), CQMHtmlView::GetBuiltInAddress());
    EXPECT_EQ(key.ReadString("URL3"), "");
}

TEST_F(HtmlView, ShownViewBuildsThePageAndKeepsItWhenTheTemplateGoes) {
    WriteAll(m_dir / "template.htm", "<html><body><p>Camera page one</p></body></html>");
    MakeView();
    ASSERT_TRUE(WaitIdle());
    const std::string page = m_view->GetPagePath();
    EXPECT_EQ(m_view->GetLocation(), page);
    EXPECT_NE(m_view->ToText().Find("Camera page one"), wxNOT_FOUND);
    // The built page is read before the template goes, so its bytes can be compared after the
    // failed rebuild.
    const std::string built = qm::test::ReadFile(page);

    std::filesystem::remove(m_dir / "template.htm");
    // With no template, the refresh keeps the earlier built page and reports the error only in the
    // status line.
    m_view->OnRefresh();
    ASSERT_TRUE(WaitIdle());
    EXPECT_EQ(qm::test::ReadFile(page), built);
    EXPECT_EQ(m_view->GetLocation(), page);
    EXPECT_NE(m_view->ToText().Find("Camera page one"), wxNOT_FOUND);
    EXPECT_EQ(m_view->GetStatusText(), "Could not read source file.");
    WriteAll(m_dir / "template.htm", "<html><body><p>Camera page two</p></body></html>");
    // OnHome rebuilds from the restored template and puts the page path back into the address box.
    m_view->OnHome();
    ASSERT_TRUE(WaitIdle());
    EXPECT_EQ(m_view->GetLocation(), page);
    EXPECT_EQ(m_address->GetValue().utf8_string(), page);
    EXPECT_NE(m_view->ToText().Find("Camera page two"), wxNOT_FOUND);
}

TEST_F(HtmlView, WithoutTemplateOrPageTheViewShowsTheError) {
    MakeView();
    // Without a template no page is built: the location stays empty and the error becomes the page
    // text.
    EXPECT_EQ(m_view->GetLocation(), "");
    EXPECT_NE(m_view->ToText().Find("Could not read source file."), wxNOT_FOUND);
    EXPECT_FALSE(std::filesystem::exists(m_view->GetPagePath()));
}

TEST_F(HtmlView, NewPicturesRefreshOnceAndRemovalsNever) {
    WriteAll(m_dir / "template.htm", "<html><body>one</body></html>");
    MakeView();
    ASSERT_TRUE(WaitIdle());
    // A removal hint leaves no refresh pending.
    m_doc.NotifyViews(nullptr, HINT_IMAGEREMOVED, nullptr);
    EXPECT_FALSE(m_view->IsRefreshPending());
    WriteAll(m_dir / "template.htm", "<html><body>two</body></html>");
    // Five added-picture hints within one event turn make a single pending refresh, which the next
    // wxYield carries out.
    for (int i = 0; i < 5; ++i) {
        m_doc.NotifyViews(nullptr, HINT_IMAGEADDED, nullptr);
    }
    EXPECT_TRUE(m_view->IsRefreshPending());
    wxYield();
    EXPECT_FALSE(m_view->IsRefreshPending());
    ASSERT_TRUE(WaitIdle());
    EXPECT_NE(m_view->ToText().Find("two"), wxNOT_FOUND);
}

TEST_F(HtmlView, HistoryOfVisitedPagesGoesBackAndForward) {
    WriteAll(m_dir / "template.htm", "<html><body>camera</body></html>");
    WriteAll(m_dir / "other.htm", "<html><body>other</body></html>");
    MakeView();
    ASSERT_TRUE(WaitIdle());
    Go((m_dir / "other.htm").string());
    ASSERT_TRUE(WaitIdle());
    EXPECT_NE(m_view->ToText().Find("other"), wxNOT_FOUND);
    EXPECT_EQ(History().front(), (m_dir / "other.htm").string());
    // Refreshing the other page is followed by one OnPrevious, which is expected to reach the
    // camera page, so the refresh counts as no step of its own.
    m_view->OnRefresh();
    ASSERT_TRUE(WaitIdle());
    m_view->OnPrevious();
    ASSERT_TRUE(WaitIdle());
    EXPECT_NE(m_view->ToText().Find("camera"), wxNOT_FOUND);
    m_view->OnNext();
    ASSERT_TRUE(WaitIdle());
    EXPECT_NE(m_view->ToText().Find("other"), wxNOT_FOUND);
}

// Pages and their pictures come over http through the program's transfers, relative addresses
// resolved against where a redirect led; a failed address leaves the page shown and says so.
TEST_F(HtmlView, HttpPagesAndPicturesLoadThroughTheTransfers) {
    WriteAll(m_served / "page.htm",
             "<html><body><p>Served page</p><img src=\"dot.png\"></body></html>");
    MakeDot(m_served / "dot.png");
    StartPeer();
    MakeView(false);
    // The redirect's target becomes the location and dot.png is resolved against it; the peer's
    // /requests log then shows that the picture was fetched.
    Go(Url("/redirect?to=/page.htm"));
    // The status line changes at once, before any event runs.
    EXPECT_EQ(m_view->GetStatusText(), "Loading " + Url("/redirect?to=/page.htm") + "...");
    ASSERT_TRUE(WaitIdle());
    EXPECT_NE(m_view->ToText().Find("Served page"), wxNOT_FOUND);
    EXPECT_EQ(m_view->GetLocation(), Url("/page.htm"));
    EXPECT_EQ(m_view->GetStatusText(), "");
    const std::string requests = Curl(Url("/requests"));
    EXPECT_NE(requests.find("/dot.png"), std::string::npos) << requests;

    // A 404 keeps the served page on screen and names the address in the status line.
    Go(Url("/status/404"));
    ASSERT_TRUE(WaitIdle());
    EXPECT_NE(m_view->ToText().Find("Served page"), wxNOT_FOUND);
    EXPECT_EQ(m_view->GetStatusText(), "Cannot open " + Url("/status/404"));
}

// A server that never answers holds neither the view nor anything else: the page shown stays,
// Stop is offered while the fetch runs and ends it at once, and a later answer changes nothing.
TEST_F(HtmlView, StopEndsTheLoadOfASilentServerAtOnce) {
    WriteAll(m_dir / "template.htm", "<html><body>camera</body></html>");
    StartPeer();
    MakeView();
    ASSERT_TRUE(WaitIdle());
    // Stop is disabled while nothing loads.
    EXPECT_FALSE(CommandEnabled(ID_HTML_STOP));

    Go(Url("/silent"));
    EXPECT_TRUE(m_view->IsBusy());
    EXPECT_TRUE(CommandEnabled(ID_HTML_STOP));
    EXPECT_EQ(m_view->GetStatusText(), "Loading " + Url("/silent") + "...");
    // While loading, the location still names the page shown before.
    EXPECT_EQ(m_view->GetLocation(), m_view->GetPagePath());

    // Stop ends the load within the call, with no event pumping.
    RunCommand(ID_HTML_STOP);
    EXPECT_FALSE(m_view->IsBusy());
    EXPECT_FALSE(CommandEnabled(ID_HTML_STOP));
    EXPECT_EQ(m_view->GetStatusText(), "");
    EXPECT_EQ(m_view->GetLocation(), m_view->GetPagePath());
    EXPECT_NE(m_view->ToText().Find("camera"), wxNOT_FOUND);
}

// Leaving the tab cancels the fetch in flight, and closing the camera ends one at once instead
// of waiting for the server.
TEST_F(HtmlView, LeavingTheTabOrClosingCancelsTheLoad) {
    WriteAll(m_dir / "template.htm", "<html><body>camera</body></html>");
    StartPeer();
    MakeView();
    ASSERT_TRUE(WaitIdle());
    Go(Url("/silent"));
    ASSERT_TRUE(m_view->IsBusy());
    // Hiding the view cancels the load at once.
    m_view->Hide();
    EXPECT_FALSE(m_view->IsBusy());
    EXPECT_EQ(m_view->GetStatusText(), "");

    m_view->Show();
    ASSERT_TRUE(WaitIdle());
    Go(Url("/silent"));
    ASSERT_TRUE(m_view->IsBusy());
    const auto start = std::chrono::steady_clock::now();
    // With a fetch in flight, the delete must return within kCloseWaitMs. wx removes a deleted
    // window from its parent, so TearDown's delete of the frame does not reach it again.
    delete m_view;
    EXPECT_LT(std::chrono::steady_clock::now() - start,
              std::chrono::milliseconds(CQMHtmlView::kCloseWaitMs));
}

// Go and F5 pressed again and again while slow pages load: every fetch but the newest is
// dropped, whatever order they end in, and the last page asked for is the one shown.
TEST_F(HtmlView, RepeatedGoAndRefreshWhileLoadingShowTheLastPageAskedFor) {
    WriteAll(m_dir / "template.htm", "<html><body>camera</body></html>");
    WriteAll(m_served / "slow.htm", "<html><body>slow page</body></html>");
    WriteAll(m_served / "last.htm", "<html><body>last page</body></html>");
    StartPeer();
    MakeView();
    ASSERT_TRUE(WaitIdle());
    // Even steps open a new slow address and odd steps send Refresh; 20 ms of events between them
    // lets earlier fetches start and end in any order.
    for (int i = 0; i < 20; ++i) {
        if (i % 2 == 0) {
            Go(Url("/slow/slow.htm?n=" + std::to_string(i)));
            EXPECT_TRUE(m_view->IsBusy());
        } else {
            RunCommand(ID_HTML_REFRESH);
        }
        qm::test::RunEventsFor(20ms);
    }
    // This address differs from every earlier one, so seeing it shown proves that no late answer
    // replaced it.
    const std::string last = Url("/slow/last.htm?pause=0.1");
    Go(last);
    std::vector<std::string> shown;
    // Records each distinct location in turn; only the built page and then the last address may
    // appear, so no older slow page was ever shown.
    ASSERT_TRUE(qm::test::RunEventsUntil([&] {
        if (shown.empty() || shown.back() != m_view->GetLocation()) {
            shown.push_back(m_view->GetLocation());
        }
        return !m_view->IsBusy();
    }));
    EXPECT_EQ(shown, (std::vector<std::string>{m_view->GetPagePath(), last}));
    EXPECT_NE(m_view->ToText().Find("last page"), wxNOT_FOUND);
}

} // namespace
