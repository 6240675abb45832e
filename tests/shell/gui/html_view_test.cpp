#include "engine/quillmere_doc.h"
#include "platform/registry.h"
#include "platform/registry_profile.h"
#include "shell/gui/qm_html_view.h"
#include "support/file_text.h"
#include "support/peer_process.h"
#include "support/temp_dir.h"

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <gtest/gtest.h>
#include <sstream>
#include <wx/combobox.h>
#include <wx/frame.h>
#include <wx/utils.h>

namespace {

constexpr char kProgramKey[] = "SOFTWARE\\Merrowin\\Quillmere";

std::string Curl(const std::string& url) {
    std::string text;
    if (FILE* pipe = popen(("curl -s --max-time 10 '" + url + "'").c_str(), "r")) {
        char buffer[256];
        while (std::fgets(buffer, sizeof buffer, pipe)) {
            text += buffer;
        }
        pclose(pipe);
    }
    return text;
}

void WriteAll(const std::filesystem::path& path, const std::string& text) {
    std::ofstream(path, std::ios::binary) << text;
}

class HtmlView : public ::testing::Test {
protected:
    void SetUp() override {
        qm::SetProfileKey(kProgramKey);
        m_frame = new wxFrame(nullptr, wxID_ANY, "html", wxPoint(0, 0), wxSize(700, 500));
        m_address = new wxComboBox(m_frame, wxID_ANY, "", wxPoint(0, 0), wxSize(600, -1));
        auto lock = m_doc.LockSettings();
        m_doc.m_captureSettings.m_imageDir = (m_dir / "images").string() + "/";
        m_doc.m_htmlSettings.m_templateFile = (m_dir / "template.htm").string();
        m_doc.m_htmlSettings.m_pageName = "Destination.htm";
    }
    void TearDown() override { delete m_frame; }

    CQMHtmlView* MakeView(bool shown = true) {
        m_view = new CQMHtmlView(m_frame, wxID_ANY, m_doc, m_address);
        m_view->SetSize(0, 40, 700, 400);
        m_frame->Show(shown);
        wxYield();
        m_view->OnInitialUpdate();
        return m_view;
    }

    std::vector<std::string> History() const {
        std::vector<std::string> entries;
        for (unsigned i = 0; i < m_address->GetCount(); ++i) {
            entries.push_back(m_address->GetString(i).utf8_string());
        }
        return entries;
    }

    qm::test::TempDir m_dir;
    CQuillmereDoc m_doc;
    wxFrame* m_frame = nullptr;
    wxComboBox* m_address = nullptr;
    CQMHtmlView* m_view = nullptr;
};

TEST_F(HtmlView, WithoutStoredHistoryTheBuiltInAddressIsOffered) {
    MakeView(false);
    EXPECT_EQ(History(), std::vector<std::string>{CQMHtmlView::GetBuiltInAddress()});
}

TEST_F(HtmlView, StoredHistoryLoadsUpToTheFirstGapInItsOrder) {
    CRegistry key(HKEY_CURRENT_USER);
    key.Create(kProgramKey);
    for (int i : {0, 1, 2, 3, 5}) {
        key.WriteString("URL" + std::to_string(i), "http://example.test/" + std::to_string(i));
    }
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
    m_view->AddUrlToHistory("HTTP://camera.test/page.htm");
    m_view->AddUrlToHistory("");
    const std::vector<std::string> expected{"HTTP://camera.test/page.htm", "http://other.test/",
                                            CQMHtmlView::GetBuiltInAddress()};
    EXPECT_EQ(History(), expected);
    EXPECT_EQ(m_address->GetSelection(), 0);
    m_view->SaveHistory();
    CRegistry key(kProgramKey, HKEY_CURRENT_USER);
    EXPECT_EQ(key.ReadString("URL0"), "HTTP://camera.test/page.htm");
    EXPECT_EQ(key.ReadString("URL2"), CQMHtmlView::GetBuiltInAddress());
    EXPECT_EQ(key.ReadString("URL3"), "");
}

TEST_F(HtmlView, ShownViewBuildsThePageAndKeepsItWhenTheTemplateGoes) {
    WriteAll(m_dir / "template.htm", "<html><body><p>Camera page one</p></body></html>");
    MakeView();
    const std::string page = m_view->GetPagePath();
    EXPECT_EQ(m_view->GetLocation(), page);
    EXPECT_NE(m_view->ToText().Find("Camera page one"), wxNOT_FOUND);
    const std::string built = qm::test::ReadFile(page);

    std::filesystem::remove(m_dir / "template.htm");
    m_view->OnRefresh();
    EXPECT_EQ(qm::test::ReadFile(page), built);
    EXPECT_EQ(m_view->GetLocation(), page);
    EXPECT_NE(m_view->ToText().Find("Camera page one"), wxNOT_FOUND);
    EXPECT_EQ(m_view->GetStatusText(), "Could not read source file.");
    WriteAll(m_dir / "template.htm", "<html><body><p>Camera page two</p></body></html>");
    m_view->OnHome();
    EXPECT_EQ(m_view->GetLocation(), page);
    EXPECT_EQ(m_address->GetValue().utf8_string(), page);
    EXPECT_NE(m_view->ToText().Find("Camera page two"), wxNOT_FOUND);
}

TEST_F(HtmlView, WithoutTemplateOrPageTheViewShowsTheError) {
    MakeView();
    EXPECT_EQ(m_view->GetLocation(), "");
    EXPECT_NE(m_view->ToText().Find("Could not read source file."), wxNOT_FOUND);
    EXPECT_FALSE(std::filesystem::exists(m_view->GetPagePath()));
}

TEST_F(HtmlView, NewPicturesRefreshOnceAndRemovalsNever) {
    WriteAll(m_dir / "template.htm", "<html><body>one</body></html>");
    MakeView();
    m_doc.NotifyViews(nullptr, HINT_IMAGEREMOVED, nullptr);
    EXPECT_FALSE(m_view->IsRefreshPending());
    WriteAll(m_dir / "template.htm", "<html><body>two</body></html>");
    for (int i = 0; i < 5; ++i) {
        m_doc.NotifyViews(nullptr, HINT_IMAGEADDED, nullptr);
    }
    EXPECT_TRUE(m_view->IsRefreshPending());
    wxYield();
    EXPECT_FALSE(m_view->IsRefreshPending());
    EXPECT_NE(m_view->ToText().Find("two"), wxNOT_FOUND);
}

TEST_F(HtmlView, HistoryOfVisitedPagesGoesBackAndForward) {
    WriteAll(m_dir / "template.htm", "<html><body>camera</body></html>");
    WriteAll(m_dir / "other.htm", "<html><body>other</body></html>");
    MakeView();
    m_address->SetValue(wxString::FromUTF8((m_dir / "other.htm").string()));
    m_view->OnOpenUrl();
    EXPECT_NE(m_view->ToText().Find("other"), wxNOT_FOUND);
    EXPECT_EQ(History().front(), (m_dir / "other.htm").string());
    m_view->OnRefresh();
    m_view->OnPrevious();
    EXPECT_NE(m_view->ToText().Find("camera"), wxNOT_FOUND);
    m_view->OnNext();
    EXPECT_NE(m_view->ToText().Find("other"), wxNOT_FOUND);
}

// Pages and their pictures come over http through the program's transfers; a failed address
// leaves the page shown and says so.
TEST_F(HtmlView, HttpPagesAndPicturesLoadThroughTheTransfers) {
    const qm::test::TempDir served;
    WriteAll(served / "page.htm",
             "<html><body><p>Served page</p><img src=\"dot.png\"></body></html>");
    std::system(("convert -size 4x4 xc:blue '" + (served / "dot.png").string() + "'").c_str());
    qm::test::PeerProcess peer({"/usr/bin/python3",
                                (qm::test::SourceDir() / "tests/support/http_peer.py").string(),
                                served.Path().string()});
    ASSERT_GT(peer.Port(), 0);
    const std::string base = "http://127.0.0.1:" + std::to_string(peer.Port()) + "/";
    MakeView(false);
    m_address->SetValue(wxString::FromUTF8(base + "redirect?to=/page.htm"));
    m_view->OnOpenUrl();
    EXPECT_NE(m_view->ToText().Find("Served page"), wxNOT_FOUND);
    const std::string requests = Curl(base + "requests");
    EXPECT_NE(requests.find("/dot.png"), std::string::npos) << requests;

    m_address->SetValue(wxString::FromUTF8(base + "status/404"));
    m_view->OnOpenUrl();
    EXPECT_NE(m_view->ToText().Find("Served page"), wxNOT_FOUND);
    EXPECT_EQ(m_view->GetStatusText(), "Cannot open " + base + "status/404");
}

} // namespace
