#pragma once

#include "netservices/mail_part_handler.h"

#include <memory>
#include <mutex>
#include <vector>

// The process-wide list of part handlers, shared by every thread that builds mail.
class CMailPartRegistry {
public:
    static CMailPartRegistry& Instance();

    void Register(std::unique_ptr<CMailPartHandler> handler);
    // The first handler registered for the type, or null.
    CMailPartHandler* Find(int typeId);

private:
    CMailPartRegistry() = default;

    std::mutex m_mutex;
    std::vector<std::unique_ptr<CMailPartHandler>> m_handlers;
};
