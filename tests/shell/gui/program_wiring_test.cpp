/*
 * Tests that installing program services routes each global hook to them and that removing them
 * restores the defaults. Fakes builds a services set whose callbacks record into fixture fields or
 * return fixed values, and supplies a joystick and two window handles backed by silent message
 * targets. Each test installs services for a scope through ScopedProgramServices, or through
 * WireProgram and UnwireProgram, checks the hooks while they are installed, and checks them again
 * after the scope ends. The last two tests cover which dispatch queue PostMessage reaches once the
 * wiring is gone.
 */
#include "engine/gui/capture_wnd.h"
#include "engine/quillmere_doc.h"
#include "engine/status_text.h"
#include "imaging/capture_dialogs.h"
#include "imaging/gui/capture_dialogs_wx.h"
#include "netservices/dial_up_manager.h"
#include "platform/dispatch_queue.h"
#include "platform/gui/login_dialog.h"
#include "support/scoped_program_services.h"

#include <gtest/gtest.h>
#include <wx/timer.h>
#include <wx/toplevel.h>

namespace {

// Answers every message with 0; it exists only to back a window handle.
class SilentWindow : public qm::MessageTarget {
public:
    LRESULT OnMessage(UINT, WPARAM, LPARAM) override { return 0; }
};

class OneJoystick : public qm::JoystickSource {
public:
    // Sets the buttons to 1 for any number but reports success only for joystick 0.
    bool Read(int number, qm::JoystickState& state) override {
        state.m_buttons = 1;
        return number == 0;
    }
};

// The options as the defaults leave them: without a dialog they are taken as they are.
BOOL AskAviOptions(DWORD& quality) {
    // Quality starts at 100, so an untouched default dialog returns it unchanged, while the fake
    // turns it into 9000 and refuses.
    AVICOMPRESSOPTIONS options;
    options.dwQuality = 100;
    BOOL confirmed = qm::ShowAviOptionsDialog(nullptr, options);
    quality = options.dwQuality;
    return confirmed;
}

class ProgramWiring : public ::testing::Test {
protected:
    qm::ProgramServices Fakes() {
        qm::ProgramServices services;
        // Answers IDNO, unlike the IDYES the test sees once the services are removed.
        services.user.messageBox = [this](const std::string& text, UINT) {
            m_shown = text;
            return qm::IDNO;
        };
        services.alarm.setTrayIconState = [this](int state) { m_trayState = state; };
        // A fixed result that shows the fake, not a real transport, was called.
        services.transports.sendMapi = [](const CAlarmMail&) -> UINT { return 2006; };
        services.joysticks = &m_joystick;
        services.statusWindow = m_frameHandle.Get();
        services.dialUpAvailable = true;
        services.aviOptionsDialog = [](wxWindow*, AVICOMPRESSOPTIONS& options) -> BOOL {
            options.dwQuality = 9000;
            return FALSE;
        };
        services.multiviewWindow = m_multiviewHandle.Get();
        return services;
    }

    SilentWindow m_frame;
    // Built from m_frame, which is declared earlier and so already exists; the declaration order
    // matters here.
    qm::WindowHandle m_frameHandle{m_frame};
    SilentWindow m_multiview;
    qm::WindowHandle m_multiviewHandle{m_multiview};
    OneJoystick m_joystick;
    std::string m_shown;
    // Stays -1 until the tray hook is called.
    int m_trayState = -1;
};

TEST_F(ProgramWiring, EveryHookReachesTheInstalledServicesAndGoesBackToItsDefault) {
    {
        // Leaving this block removes the services; the checks after it see the defaults.
        qm::test::ScopedProgramServices wired(Fakes());

        EXPECT_EQ(qm::MessageBox("Disk full", qm::MB_YESNO), qm::IDNO);
        EXPECT_EQ(m_shown, "Disk full");
        CActionHandler::GetServices().setTrayIconState(2);
        EXPECT_EQ(m_trayState, 2);
        ASSERT_TRUE(GetActionTransports().sendMapi);
        EXPECT_EQ(GetActionTransports().sendMapi(CAlarmMail{}), 2006u);
        qm::JoystickState state;
        EXPECT_TRUE(qm::ReadJoystick(0, state));
        EXPECT_EQ(state.m_buttons, 1u);
        EXPECT_EQ(GetStatusWindow(), m_frameHandle.Get());
        EXPECT_TRUE(CQuillmereDoc::IsDialUpAvailable());
        DWORD quality = 0;
        EXPECT_FALSE(AskAviOptions(quality));
        EXPECT_EQ(quality, 9000u);
        EXPECT_EQ(CCaptureWnd::GetMultiviewWindow(), m_multiviewHandle.Get());
    }

    EXPECT_EQ(qm::MessageBox("Disk full", qm::MB_YESNO), qm::IDYES);
    EXPECT_FALSE(CActionHandler::GetServices().setTrayIconState);
    EXPECT_FALSE(GetActionTransports().sendMapi);
    EXPECT_EQ(GetStatusWindow(), nullptr);
    EXPECT_FALSE(CQuillmereDoc::IsDialUpAvailable());
    DWORD quality = 0;
    EXPECT_TRUE(AskAviOptions(quality));
    EXPECT_EQ(quality, 100u);
    EXPECT_EQ(CCaptureWnd::GetMultiviewWindow(), nullptr);
}

TEST_F(ProgramWiring, DeviceSourceDialogsAreOursUnlessGivenAndGoneAfterwards) {
    {
        qm::test::ScopedProgramServices wired(Fakes());
        // With no dialogs given, the wiring supplies the wx ones, and removing it leaves none.
        EXPECT_EQ(GetCaptureDialogs(), &qm::gui::GetWxCaptureDialogs());
    }
    EXPECT_EQ(GetCaptureDialogs(), nullptr);
    class RefusingDialogs : public CCaptureDialogs {
    public:
        BOOL ShowFormatDialog(HWND, CCaptureDevice&, CCaptureFormatChoice&) override {
            return FALSE;
        }
        BOOL ShowControlsDialog(HWND, CCaptureDevice&, bool) override { return FALSE; }
        BOOL ShowTunerDialog(HWND, CCaptureDevice&, CCaptureTunerChoice&) override { return FALSE; }
    } given;
    qm::ProgramServices services = Fakes();
    services.captureDialogs = &given;
    qm::test::ScopedProgramServices wired(services);
    EXPECT_EQ(GetCaptureDialogs(), &given);
}

TEST_F(ProgramWiring, LoginQuestionIsOurDialogUnlessGivenAndCancelledAfterwards) {
    qm::LoginAnswer answer;
    {
        qm::ProgramServices services = Fakes();
        // The answer's first two fields are set; the test expects the site to arrive in password.
        services.user.askLogin = [](const qm::LoginQuestion& question, qm::LoginAnswer& given) {
            given = {"asked", question.site};
            return qm::IDOK;
        };
        qm::test::ScopedProgramServices wired(services);
        EXPECT_EQ(qm::AskLogin({"http://cam:80", ""}, answer), qm::IDOK);
        EXPECT_EQ(answer.password, "http://cam:80");
    }
    // The queue and the real login dialog are in place before AskLogin is called unfaked.
    qm::DispatchQueue gui;
    qm::WireProgram(Fakes());
    std::string shownSite;
    wxTimer closer;
    // Every 50 ms the timer looks for a modal login dialog among the top-level windows, stops
    // itself first so it fires no more, then cancels the dialog to end its modal loop.
    closer.Bind(wxEVT_TIMER, [&](wxTimerEvent&) {
        for (wxWindow* window : wxTopLevelWindows) {
            if (auto* dialog = dynamic_cast<qm::gui::LoginDialog*>(window);
                dialog && dialog->IsModal()) {
                closer.Stop();
                shownSite = "shown";
                dialog->EndModal(wxID_CANCEL);
            }
        }
    });
    closer.Start(50);
    // Blocks in the dialog's modal loop until the timer cancels it.
    EXPECT_EQ(qm::AskLogin({"http://cam:80", ""}, answer), qm::IDCANCEL);
    EXPECT_EQ(shownSite, "shown");
    qm::UnwireProgram();
    // After unwiring, the answer is still IDCANCEL.
    EXPECT_EQ(qm::AskLogin({"http://cam:80", ""}, answer), qm::IDCANCEL);
}

TEST_F(ProgramWiring, TheDialUpLineGivesTheNetworkTransports) {
    CDialUpManager dialUp;
    qm::ProgramServices services;
    // Only the dial-up manager is given, yet every network transport is filled.
    services.dialUpManager = &dialUp;
    qm::test::ScopedProgramServices wired(services);

    CActionTransports transports = GetActionTransports();
    EXPECT_TRUE(transports.openSmtp && transports.sendMapi && transports.sendNetMessage &&
                transports.makeUploadJob && transports.dialIn && transports.hangUp);
}

TEST_F(ProgramWiring, ABackEndThatInstalledItselfOutlivesTheWiringWithoutOne) {
    // A queue made without being passed to the wiring stays reachable after an empty wiring ends;
    // the one posted message runs.
    qm::DispatchQueue queue;
    { qm::test::ScopedProgramServices wired({}); }
    EXPECT_TRUE(qm::PostMessage(m_frameHandle.Get(), WM_USER));
    EXPECT_EQ(queue.RunPending(), 1);
}

TEST_F(ProgramWiring, AGivenBackEndIsRemovedWithTheWiring) {
    qm::DispatchQueue queue;
    {
        qm::ProgramServices services;
        services.dispatch = &queue;
        qm::test::ScopedProgramServices wired(services);
        EXPECT_TRUE(qm::PostMessage(m_frameHandle.Get(), WM_USER));
    }
    // The given queue is gone with its wiring, so posting fails; the message posted inside the
    // scope is then drained.
    EXPECT_FALSE(qm::PostMessage(m_frameHandle.Get(), WM_USER));
    queue.RunPending();
}

} // namespace
