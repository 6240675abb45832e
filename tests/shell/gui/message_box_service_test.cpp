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

} // namespace
