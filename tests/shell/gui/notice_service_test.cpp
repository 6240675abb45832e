#include "platform/dispatch_wait.h"
#include "platform/gui/wx_dispatch.h"
#include "shell/gui/notice_service.h"
#include "shell/gui/notice_window.h"
#include "support/gui_events.h"

#include <chrono>
#include <gtest/gtest.h>
#include <wx/listbox.h>

namespace {

using namespace std::chrono_literals;

class NoticeService : public testing::Test {
protected:
    // The window's list, one line per notice, newest first.
    std::vector<std::string> ListLines() const {
        std::vector<std::string> lines;
        if (const CNoticeWindow* window = m_service.Window()) {
            for (const wxWindow* child : window->GetChildren()) {
                if (const auto* list = dynamic_cast<const wxListBox*>(child)) {
                    for (unsigned i = 0; i < list->GetCount(); ++i) {
                        lines.push_back(list->GetString(i).utf8_string());
                    }
                }
            }
        }
        return lines;
    }

    bool Showing() const { return m_service.Window() && m_service.Window()->IsShown(); }

    qm::gui::WxDispatch m_dispatch;
    std::vector<std::string> m_log;
    CNoticeService m_service{[this](const std::string& line) { m_log.push_back(line); },
                             [] { return nullptr; }};
    std::function<void(const qm::Notice&)> m_notice = m_service.NoticeFunction();
};

// Whoever tells goes on at once, a worker or the GUI thread itself; what the start-up tells
// waits for the start-up to end, then shows in one window that nobody needs to answer.
TEST_F(NoticeService, NoticesReturnAtOnceAndShowOnlyOnceReleased) {
    m_notice({"logo", "Door", "The logo cannot be read.\nSecond line."});
    qm::WorkerThread worker;
    worker.Start([&] { m_notice({"settings", "", "The settings cannot be saved."}); });
    worker.Join();
    qm::test::RunEventRounds(5);
    EXPECT_FALSE(Showing()) << "held until the start-up is over";
    EXPECT_EQ(m_log, (std::vector<std::string>{"The logo cannot be read. Second line.",
                                               "The settings cannot be saved."}))
        << "logged when they come, one line each";

    m_service.Release();
    ASSERT_TRUE(Showing());
    EXPECT_FALSE(m_service.Window()->IsModal());
    const std::vector<std::string> lines = ListLines();
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_NE(lines[0].find("The settings cannot be saved."), std::string::npos);
    EXPECT_NE(lines[1].find("The logo cannot be read."), std::string::npos);
    EXPECT_EQ(lines[1].find("Second line."), std::string::npos) << "the list shows first lines";
}

// A failure met at every frame is one notice that counts, and one line in the log; once the
// user has closed the window, it is news again. The menu shows the last ones again.
TEST_F(NoticeService, ARepeatOnScreenIsCountedAndAfterTheCloseIsNewsAgain) {
    m_service.Release();
    for (int i = 0; i < 3; ++i) {
        m_notice({"disk full", "Door", "Door: a picture could not be written."});
    }
    m_notice({"disk full", "Gate", "Gate: a picture could not be written."});
    ASSERT_TRUE(qm::test::RunEventsUntil([&] { return ListLines().size() == 2; }, 10s));
    EXPECT_EQ(m_service.Board().Entries().at(1).count, 3);
    EXPECT_NE(ListLines().at(1).find("3 times"), std::string::npos) << ListLines().at(1);
    EXPECT_EQ(m_log.size(), 2u);

    m_service.Window()->Close();
    EXPECT_FALSE(Showing());
    m_notice({"disk full", "Door", "Door: a picture could not be written."});
    ASSERT_TRUE(qm::test::RunEventsUntil([&] { return Showing(); }, 10s));
    EXPECT_EQ(ListLines().size(), 3u);
    EXPECT_EQ(m_log.size(), 3u);

    m_service.Window()->Close();
    m_service.ShowAgain();
    EXPECT_TRUE(Showing());
    EXPECT_EQ(ListLines().size(), 3u);
}

} // namespace
