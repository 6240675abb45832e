#include "engine/action_handler.h"

#include "engine/quillmere_doc.h"

BOOL CActionHandler::AcquireConnection(DWORD users) {
    auto dialIn = GetActionTransports().dialIn;
    return m_dialUpUsers.Acquire(users, [&] { return dialIn ? dialIn(*m_pDoc) : FALSE; });
}

void CActionHandler::ReserveConnection(DWORD users) {
    m_dialUpUsers.Reserve(users);
}

BOOL CActionHandler::ReleaseConnection(DWORD users) {
    return m_dialUpUsers.Release(users, GetActionTransports().hangUp);
}
