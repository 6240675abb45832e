#pragma once

#include "engine/action_handler.h"
#include "engine/action_transports.h"
#include "platform/dispatch.h"
#include "platform/joystick.h"
#include "platform/user_services.h"

namespace qm {

// Everything the camera engine and the layers below it reach through an installed hook, in one
// set. What is left empty gets the hook's default: no back end, message boxes on standard error,
// no alarm sound or tray, transports that fail, the kernel's
// joysticks, no main frame, no dial-up.
struct EngineServices {
    // Installed only when given, since the back ends (DispatchQueue, WxDispatch) also install
    // themselves for their lifetime; UnwireEngine then removes it again.
    DispatchBackend* dispatch = nullptr;
    UserServices user{};
    CActionHandler::Services alarm{};
    CActionTransports transports{};
    JoystickSource* joysticks = nullptr;
    // The main frame, which shows the workers' status texts.
    HWND statusWindow = nullptr;
    // Whether the dial-up line could be bound; without it no camera dials.
    bool dialUpAvailable = false;
};

// Installs every hook from `services`, replacing what was installed before. Call on the GUI
// thread (a given dispatch back end makes the calling thread the GUI thread).
void WireEngine(const EngineServices& services);
// Puts every hook back to its default; a dispatch back end only when WireEngine installed one.
void UnwireEngine();

} // namespace qm
