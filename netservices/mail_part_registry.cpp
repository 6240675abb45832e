/*
 * Keeps one process-wide handler list behind a mutex: Register appends to it, and Find walks it in
 * registration order, so the earliest handler for a type wins.
 */
#include "netservices/mail_part_registry.h"

CMailPartRegistry& CMailPartRegistry::Instance() {
    static CMailPartRegistry registry;
    return registry;
}

void CMailPartRegistry::Register(std::unique_ptr<CMailPartHandler> handler) {
    std::lock_guard lock(m_mutex);
    m_handlers.push_back(std::move(handler));
}

CMailPartHandler* CMailPartRegistry::Find(int typeId) {
    std::lock_guard lock(m_mutex);
    for (const auto& handler : m_handlers) {
        if (handler->HandlesType(typeId)) {
            return handler.get();
        }
    }
    return nullptr;
}
