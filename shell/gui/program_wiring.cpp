/*
 * Turns one ProgramServices set into the engine's wiring plus the GUI hooks, and takes them down
 * again. WireProgram copies the engine part and fills in its gaps: network transports over the
 * dial-up line when one is given, and a login question service when no login question is given. It
 * then installs the recording options dialog, the multiview window and the capture dialogs, using
 * the program's own ones where the set leaves them empty. UnwireProgram clears the GUI hooks,
 * unwires the engine and only then releases the login service.
 */
#include "shell/gui/program_wiring.h"

#include "engine/gui/capture_wnd.h"
#include "imaging/capture_dialogs.h"
#include "imaging/gui/avi_options_dlg.h"
#include "imaging/gui/capture_dialogs_wx.h"
#include "netservices/network_transports.h"
#include "platform/gui/login_dialog.h"

#include <memory>

namespace qm {
namespace {

// Asks for logins while the program is wired; made on the GUI thread.
std::unique_ptr<gui::LoginQuestionService> g_loginQuestions;

} // namespace

void WireProgram(const ProgramServices& services) {
    // Copies only the engine's part of the set; the overrides below change this copy and never the
    // caller's set.
    EngineServices engine = services;
    if (services.dialUpManager) {
        engine.transports = MakeNetworkTransports(*services.dialUpManager);
    }
    if (!engine.user.askLogin) {
        // Kept at namespace scope so the ask function handed to the engine stays backed until
        // UnwireProgram resets it.
        g_loginQuestions = std::make_unique<gui::LoginQuestionService>();
        engine.user.askLogin = g_loginQuestions->AskFunction();
    }
    WireEngine(engine);

    if (services.aviOptionsDialog) {
        InstallAviOptionsDialog(services.aviOptionsDialog);
    } else {
        gui::InstallAviOptionsDialog();
    }
    CCaptureWnd::SetMultiviewWindow(services.multiviewWindow);
    SetCaptureDialogs(services.captureDialogs ? services.captureDialogs
                                              : &gui::GetWxCaptureDialogs());
}

void UnwireProgram() {
    SetCaptureDialogs(nullptr);
    CCaptureWnd::SetMultiviewWindow(nullptr);
    InstallAviOptionsDialog({});
    UnwireEngine();
    g_loginQuestions.reset();
}

} // namespace qm
