#include "platform/dispatch_wait.h"
#include "platform/gui/wx_dispatch.h"
#include "platform/user_services.h"
#include "shell/gui/message_box_service.h"
#include "support/gui_events.h"

#include <chrono>
#include <gtest/gtest.h>
#include <thread>
#include <wx/app.h>

namespace {

// A worker's message box is shown on the GUI thread; once the service is gone (the program
// shuts down) the worker gets 0, no button, at once.
TEST(MessageBoxService, WorkersAskOnTheGuiThreadAndGetNoButtonOnceItIsGone) {
    qm::gui::WxDispatch dispatch;
    std::thread::id shownOn;
    std::string shownText;
    auto service = std::make_unique<CMessageBoxService>([&](const std::string& text, UINT) {
        shownOn = std::this_thread::get_id();
        shownText = text;
        return qm::IDOK;
    });
    const auto ask = service->BoxFunction();
    int answer = -1;
    qm::WorkerThread worker;
    worker.Start([&] { answer = ask("Newer version", qm::MB_OKCANCEL); });
    worker.Join();
    EXPECT_EQ(answer, qm::IDOK);
    EXPECT_EQ(shownOn, std::this_thread::get_id());
    EXPECT_EQ(shownText, "Newer version");

    EXPECT_EQ(ask("On the GUI thread", qm::MB_OK), qm::IDOK) << "shown at once";

    service.reset();
    worker.Start([&] { answer = ask("After shut-down", qm::MB_OKCANCEL); });
    worker.Join();
    EXPECT_EQ(answer, 0);
    EXPECT_EQ(shownText, "On the GUI thread");
}

// A notice never holds up its caller, also not on the GUI thread: the box shows when the GUI
// thread next takes its messages, notices in the order they came.
TEST(MessageBoxService, NoticesReturnAtOnceAndShowLaterInTheirOrder) {
    qm::gui::WxDispatch dispatch;
    std::vector<std::string> shown;
    CMessageBoxService service([&](const std::string& text, UINT style) {
        EXPECT_EQ(style & 0xF0, qm::MB_ICONEXCLAMATION);
        shown.push_back(text);
        return qm::IDOK;
    });
    const auto notice = service.NoticeFunction();
    notice("first");
    qm::WorkerThread worker;
    worker.Start([&] { notice("second"); });
    worker.Join();
    EXPECT_TRUE(shown.empty());
    qm::test::RunEventsUntil([&] { return shown.size() >= 2; }, std::chrono::seconds(60),
                             qm::test::IdleHandlers::Run);
    EXPECT_EQ(shown, (std::vector<std::string>{"first", "second"}));
}

} // namespace
