#include "platform/dispatch_wait.h"
#include "platform/gui/login_dialog.h"
#include "platform/gui/wx_dispatch.h"
#include "support/gui_events.h"

#include <atomic>
#include <gtest/gtest.h>
#include <wx/app.h>
#include <wx/button.h>
#include <wx/timer.h>
#include <wx/toplevel.h>

namespace {

using namespace std::chrono_literals;
using qm::gui::LoginDialog;

LoginDialog* OpenLoginDialog() {
    for (wxWindow* window : wxTopLevelWindows) {
        if (auto* dialog = dynamic_cast<LoginDialog*>(window); dialog && dialog->IsModal()) {
            return dialog;
        }
    }
    return nullptr;
}

// A worker asks; the GUI thread, waiting for the worker as a camera window waits for its
// download, shows the dialog, which a timer answers as a user would.
class LoginQuestionTest : public testing::Test {
protected:
    void SetUp() override { qm::InstallUserServices({.askLogin = m_service.AskFunction()}); }
    void TearDown() override { qm::InstallUserServices({}); }

    int AskFromWorker(qm::LoginAnswer& answer, std::function<void(LoginDialog&)> user) {
        wxTimer timer;
        timer.Bind(wxEVT_TIMER, [&](wxTimerEvent&) {
            if (LoginDialog* dialog = OpenLoginDialog()) {
                timer.Stop();
                user(*dialog);
            }
        });
        timer.Start(50);
        std::atomic<int> result = 0;
        qm::WorkerThread worker;
        worker.Start([&] { result = qm::AskLogin({"http://127.0.0.1:8080", "cameras"}, answer); });
        worker.Join();
        return result;
    }

    qm::gui::WxDispatch m_dispatch;
    qm::gui::LoginQuestionService m_service;
};

TEST_F(LoginQuestionTest, TypedLoginReachesTheWorker) {
    qm::LoginAnswer answer;
    int result = AskFromWorker(answer, [](LoginDialog& dialog) {
        dialog.SetAnswer({"viewer", "pa55"});
        dialog.EndModal(wxID_OK);
    });
    EXPECT_EQ(result, qm::IDOK);
    EXPECT_EQ(answer.user, "viewer");
    EXPECT_EQ(answer.password, "pa55");
}

TEST_F(LoginQuestionTest, CancelGivesNothing) {
    qm::LoginAnswer answer;
    int result = AskFromWorker(answer, [](LoginDialog& dialog) {
        dialog.SetAnswer({"viewer", "pa55"});
        dialog.EndModal(wxID_CANCEL);
    });
    EXPECT_EQ(result, qm::IDCANCEL);
    EXPECT_EQ(answer.user, "");
    EXPECT_EQ(answer.password, "");
}

// A question its asker withdraws (the viewer's Stop, a camera's stop) ends at once for the asker,
// and its dialog goes away, while the GUI thread runs as usual.
TEST_F(LoginQuestionTest, AWithdrawnQuestionEndsAtOnceAndTakesItsDialogAway) {
    std::atomic<bool> cancel = false;
    std::atomic<bool> done = false;
    std::atomic<int> result = 0;
    qm::WorkerThread worker;
    worker.Start([&] {
        qm::LoginAnswer answer;
        result = qm::AskLogin({"http://127.0.0.1:8080", "cameras", &cancel}, answer);
        done = true;
    });
    // The asker withdraws while the dialog is up (its modal loop runs the timer).
    wxTimer withdraw;
    withdraw.Bind(wxEVT_TIMER, [&](wxTimerEvent&) {
        if (OpenLoginDialog()) {
            withdraw.Stop();
            cancel = true;
        }
    });
    withdraw.Start(50);
    EXPECT_TRUE(qm::test::RunEventsUntil([&] { return done.load(); }, 30s));
    EXPECT_TRUE(qm::test::RunEventsUntil([] { return OpenLoginDialog() == nullptr; }, 30s));
    worker.Join();
    EXPECT_EQ(result, qm::IDCANCEL);

    cancel = true; // withdrawn before it was asked: no dialog at all
    qm::LoginAnswer answer;
    EXPECT_EQ(qm::AskLogin({"http://127.0.0.1:8080", "cameras", &cancel}, answer), qm::IDCANCEL);
}

TEST(LoginQuestion, WithoutServicesTheAnswerIsCancel) {
    qm::InstallUserServices({});
    qm::LoginAnswer answer;
    EXPECT_EQ(qm::AskLogin({"http://camera:80", ""}, answer), qm::IDCANCEL);
}

} // namespace
