#include "netservices/gui/http_server.h"

#include "netservices/gui/http_listen_socket.h"
#include "netservices/gui/http_request_socket.h"
#include "platform/string_ids.h"
#include "platform/string_table.h"
#include "platform/tick_clock.h"
#include "platform/user_services.h"

#include <algorithm>
#include <cerrno>

namespace {

constexpr int kTimeoutCheckMs = 1000;

} // namespace

CHttpServer::CHttpServer(CHttpServerSettings settings, CHttpCameraDirectory* cameras,
                         CHttpServerLimits limits)
    : CHttpSite(std::move(settings), cameras), m_timer(this), m_limits(limits) {
    Bind(wxEVT_TIMER, &CHttpServer::OnTimer, this);
    // The GUI thread runs every camera's frames: a password hash must not hold it.
    CheckPasswordsOnWorker([this](std::function<void()> task) { CallAfter(std::move(task)); });
}

CHttpServer::~CHttpServer() {
    // Before anything else goes: no result may reach a connection or a server being deleted.
    StopPasswordChecks();
    m_timer.Stop();
    m_listenSocket.reset();
    m_connections.clear();
    m_removed.clear();
}

BOOL CHttpServer::Start() {
    if (!wxSocketBase::IsInitialized() && !wxSocketBase::Initialize()) {
        qm::MessageBox(qm::LoadString(IDS_SOCKETS_UNAVAILABLE), qm::MB_ICONEXCLAMATION);
        return FALSE;
    }
    m_listenSocket = std::make_unique<CListenSocket>(*this);
    int error = 0;
    if (!m_listenSocket->Listen(GetSettings().port, error)) {
        m_listenSocket.reset();
        UINT message = error == EADDRINUSE ? IDS_PORT_IN_USE : IDS_CANT_LISTEN;
        qm::MessageBox(qm::FormatString(message, GetSettings().port), qm::MB_ICONSTOP);
        return FALSE;
    }
    m_port = m_listenSocket->GetPort();
    if (m_port == 0) {
        m_listenSocket.reset();
        qm::MessageBox(qm::LoadString(IDS_CANT_START), qm::MB_ICONSTOP);
        return FALSE;
    }
    SetListeningPort(m_port);
    m_timer.Start(kTimeoutCheckMs);
    return TRUE;
}

void CHttpServer::OnAccept() {
    while (wxSocketBase* socket = m_listenSocket ? m_listenSocket->Accept() : nullptr) {
        const std::string address = CRequestSocket::PeerAddress(*socket);
        const size_t served = CountServed();
        const bool busy =
            served >= kMaxConnections || CountServed(&address) >= m_limits.connectionsPerAddress;
        if (busy && m_connections.size() - served >= kMaxRefusing) {
            // A flood of connections: past those already told "busy", close without a word.
            socket->Destroy();
            continue;
        }
        auto connection = std::make_unique<CRequestSocket>(*this, socket, address);
        CRequestSocket* added = connection.get();
        m_connections.push_back(std::move(connection));
        if (busy) {
            added->RefuseBusy();
        }
    }
}

size_t CHttpServer::CountServed(const std::string* address) const {
    return static_cast<size_t>(std::count_if(
        m_connections.begin(), m_connections.end(), [address](const auto& connection) {
            return !connection->IsRefused() && (!address || connection->GetAddress() == *address);
        }));
}

void CHttpServer::Remove(CRequestSocket* connection) {
    for (auto it = m_connections.begin(); it != m_connections.end(); ++it) {
        if (it->get() == connection) {
            m_removed.push_back(std::move(*it));
            m_connections.erase(it);
            break;
        }
    }
    // The connection may be inside its own notification: delete it once that has returned.
    CallAfter(&CHttpServer::DeleteRemoved);
}

void CHttpServer::DeleteRemoved() {
    m_removed.clear();
}

void CHttpServer::CheckTimeouts() {
    std::uint64_t now = qm::TickCount();
    std::vector<CRequestSocket*> connections;
    for (const auto& connection : m_connections) {
        connections.push_back(connection.get());
    }
    for (CRequestSocket* connection : connections) {
        connection->CloseIfTimedOut(now);
    }
}

void CHttpServer::OnTimer(wxTimerEvent&) {
    CheckTimeouts();
}
