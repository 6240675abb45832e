/*
 * Keeps the single installed set of action transports for the process and hands out copies of it.
 */
#include "engine/action_transports.h"

#include "platform/installed_hook.h"

namespace {

qm::InstalledHook<CActionTransports> g_transports;

} // namespace

void InstallActionTransports(CActionTransports transports) {
    g_transports.Install(std::move(transports));
}

CActionTransports GetActionTransports() {
    return g_transports.Get();
}
