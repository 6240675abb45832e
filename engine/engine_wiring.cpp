/*
 * Installs the engine's hooks from one EngineServices set and resets them all again. The dispatch
 * back end is touched only when a set gives one, and the flag below remembers that.
 */
#include "engine/engine_wiring.h"

#include "engine/quillmere_doc.h"
#include "engine/status_text.h"

#include <atomic>

namespace qm {
namespace {

std::atomic<bool> g_dispatchWired{false};

} // namespace

void WireEngine(const EngineServices& services) {
    if (services.dispatch) {
        InstallDispatchBackend(services.dispatch);
        g_dispatchWired.store(true);
    }
    InstallUserServices(services.user);
    CActionHandler::InstallServices(services.alarm);
    InstallActionTransports(services.transports);
    InstallJoystickSource(services.joysticks);
    SetStatusWindow(services.statusWindow);
    CQuillmereDoc::SetDialUpAvailable(services.dialUpAvailable ? TRUE : FALSE);
}

void UnwireEngine() {
    CQuillmereDoc::SetDialUpAvailable(FALSE);
    SetStatusWindow(nullptr);
    InstallJoystickSource(nullptr);
    InstallActionTransports({});
    CActionHandler::InstallServices({});
    InstallUserServices({});
    // exchange clears the flag as it reads it, so only the first unwire after a wiring removes the
    // back end, and one that installed itself stays.
    if (g_dispatchWired.exchange(false)) {
        InstallDispatchBackend(nullptr);
    }
}

} // namespace qm
