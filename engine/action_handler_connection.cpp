/*
 * Forwards each dial-up use to the shared user set: acquiring supplies the installed dial-in
 * transport, or FALSE when none is installed, and releasing supplies the hang-up transport.
 */
#include "engine/action_handler.h"
#include "engine/camera_context.h"

BOOL CActionHandler::AcquireConnection(DWORD users) {
    auto dialIn = GetActionTransports().dialIn;
    return m_dialUpUsers.Acquire(users, [&] { return dialIn ? dialIn(*m_pCamera) : FALSE; });
}

void CActionHandler::ReserveConnection(DWORD users) {
    m_dialUpUsers.Reserve(users);
}

BOOL CActionHandler::ReleaseConnection(DWORD users) {
    return m_dialUpUsers.Release(users, GetActionTransports().hangUp);
}
