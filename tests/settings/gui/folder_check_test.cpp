#include "engine/quillmere_doc.h"
#include "settings/gui/folder_check.h"
#include "settings/gui/prop_ftp.h"
#include "support/gui_events.h"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <gtest/gtest.h>
#include <mutex>
#include <vector>
#include <wx/radiobut.h>
#include <wx/textctrl.h>

namespace {

using namespace std::chrono_literals;

using qm::test::RunEventsUntil;

// A file system that answers only when the test lets it, as a network mount that stopped
// answering does until it comes back; it records every folder it was asked about.
class HeldFileSystem {
public:
    bool IsNetworkFolder(const std::string& folder) {
        std::unique_lock lock(m_mutex);
        m_asked.push_back(folder);
        m_changed.notify_all();
        m_changed.wait(lock, [this] { return m_answering; });
        return folder.starts_with("/mnt/");
    }
    void Answer() {
        std::lock_guard lock(m_mutex);
        m_answering = true;
        m_changed.notify_all();
    }
    std::vector<std::string> Asked() {
        std::lock_guard lock(m_mutex);
        return m_asked;
    }

private:
    std::mutex m_mutex;
    std::condition_variable m_changed;
    std::vector<std::string> m_asked;
    bool m_answering = false;
};

// Typing asks once typing rests, for the newest text only; an answer that comes after the text
// changed is kept but not shown, and the newest text is asked next.
TEST(FolderCheck, OnlyTheNewestTypedFolderIsShownAndEachIsAskedOnce) {
    auto held = std::make_shared<HeldFileSystem>();
    std::vector<std::pair<std::string, bool>> shown;
    CFolderCheck<bool> check(
        [held](const std::string& folder) { return held->IsNetworkFolder(folder); },
        [&](const std::string& folder, const bool& answer) { shown.emplace_back(folder, answer); });
    for (const char* typed : {"/m", "/mn", "/mnt/share"}) {
        check.Request(typed);
    }
    EXPECT_TRUE(held->Asked().empty());
    ASSERT_TRUE(RunEventsUntil([&] { return held->Asked().size() == 1; }));
    check.Request("/home");
    check.Request("/home/user");
    EXPECT_FALSE(check.Known("/mnt/share"));
    held->Answer();
    ASSERT_TRUE(RunEventsUntil([&] { return !check.IsPending(); }));
    EXPECT_EQ(held->Asked(), (std::vector<std::string>{"/mnt/share", "/home/user"}));
    EXPECT_EQ(shown, (std::vector<std::pair<std::string, bool>>{{"/home/user", false}}));
    EXPECT_EQ(check.Known("/mnt/share"), std::optional<bool>(true));

    // A folder already answered is not asked again.
    check.RequestNow("/mnt/share");
    EXPECT_FALSE(check.IsPending());
    EXPECT_EQ(held->Asked().size(), 2u);
}

// The page that asked has gone when the answer comes: it is dropped.
TEST(FolderCheck, AnAnswerForAPageThatWentIsDropped) {
    auto held = std::make_shared<HeldFileSystem>();
    std::atomic<int> answered = 0;
    int shown = 0;
    {
        CFolderCheck<bool> check(
            [held, &answered](const std::string& folder) {
                const bool network = held->IsNetworkFolder(folder);
                ++answered;
                return network;
            },
            [&](const std::string&, const bool&) { ++shown; });
        check.RequestNow("/mnt/share");
        ASSERT_TRUE(RunEventsUntil([&] { return held->Asked().size() == 1; }));
    }
    held->Answer();
    ASSERT_TRUE(RunEventsUntil([&] { return answered == 1; }));
    wxTheApp->ProcessPendingEvents();
    EXPECT_EQ(shown, 0);
}

// The upload page shows a typed folder as local until its file system has answered, without
// asking it on the GUI thread; a network folder then turns into LAN.
TEST(FolderCheck, UploadPageTellsANetworkFolderWhenItsFileSystemAnswers) {
    auto held = std::make_shared<HeldFileSystem>();
    CPropFTP::SetNetworkFolderTest(
        [held](const std::string& folder) { return held->IsNetworkFolder(folder); });
    CQuillmereDoc doc;
    doc.Records().Edit([&](CCameraRecordSet& records) {
        records.m_uploadSettings.m_uploadOn = TRUE;
        records.m_uploadSettings.m_server = "ftp://camera.example";
    });
    auto& sheet = *new CPropertySheet(nullptr, "Sheet");
    auto* page = new CPropFTP(&doc, nullptr);
    sheet.AddPage(page);
    sheet.Show();
    auto radio = [&](int id) { return static_cast<wxRadioButton*>(page->FindWindow(id)); };
    auto* server = static_cast<wxTextCtrl*>(page->FindWindow(CPropFTP::IDC_SERVER));

    for (const char* typed : {"/mn", "/mnt/sh", "/mnt/share"}) {
        server->SetValue(typed);
    }
    EXPECT_TRUE(radio(CPropFTP::IDC_LOCAL)->GetValue());
    ASSERT_TRUE(RunEventsUntil([&] { return !held->Asked().empty(); }));
    EXPECT_TRUE(radio(CPropFTP::IDC_LOCAL)->GetValue());
    held->Answer();
    ASSERT_TRUE(RunEventsUntil([&] { return !page->IsNetworkCheckPending(); }));
    EXPECT_TRUE(radio(CPropFTP::IDC_LAN)->GetValue());
    EXPECT_FALSE(page->FindWindow(CPropFTP::IDC_LOGIN)->IsEnabled());

    server->SetValue("ftp://camera.example");
    EXPECT_TRUE(radio(CPropFTP::IDC_FTP)->GetValue());
    EXPECT_TRUE(page->FindWindow(CPropFTP::IDC_LOGIN)->IsEnabled());
    server->SetValue("/mnt/share");
    EXPECT_TRUE(radio(CPropFTP::IDC_LAN)->GetValue());
    EXPECT_EQ(held->Asked(), (std::vector<std::string>{"/mnt/share"}));
    sheet.Destroy();
    CPropFTP::SetNetworkFolderTest(nullptr);
}

} // namespace
