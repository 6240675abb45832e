#include "engine/action_transports.h"

#include <mutex>

namespace {

std::mutex g_mutex;
CActionTransports g_transports;

} // namespace

void InstallActionTransports(CActionTransports transports) {
    std::lock_guard lock(g_mutex);
    g_transports = std::move(transports);
}

CActionTransports GetActionTransports() {
    std::lock_guard lock(g_mutex);
    return g_transports;
}
