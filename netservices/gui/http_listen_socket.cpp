#include "netservices/gui/http_listen_socket.h"

#include "netservices/gui/http_server.h"

#include <cerrno>
#include <sys/socket.h>

CListenSocket::CListenSocket(CHttpServer& server) : m_server(server) {}

CListenSocket::~CListenSocket() {
    if (m_socket) {
        m_socket->Notify(false);
        m_socket->Destroy();
    }
}

bool CListenSocket::Listen(int port, int& error) {
    wxIPV4address address;
    address.AnyAddress();
    address.Service(static_cast<unsigned short>(port));
    // Address reuse lets a server made anew by the settings sheet take the port again at once.
    errno = 0;
    m_socket = new wxSocketServer(address, wxSOCKET_NOWAIT | wxSOCKET_REUSEADDR);
    if (!m_socket->IsOk()) {
        // wx reports every bind or listen failure alike; the system's own error tells them apart.
        error = errno;
        m_socket->Destroy();
        m_socket = nullptr;
        return false;
    }
    // wx listens with a backlog of 5; a burst of clients (a page with several pictures, a viewer
    // per camera) would then wait seconds on refused handshakes. Listening again only raises it.
    listen(m_socket->GetSocket(), static_cast<int>(CHttpServer::kMaxConnections));
    m_socket->SetEventHandler(*this);
    m_socket->SetNotify(wxSOCKET_CONNECTION_FLAG);
    m_socket->Notify(true);
    Bind(wxEVT_SOCKET, &CListenSocket::OnSocketEvent, this);
    return true;
}

int CListenSocket::GetPort() const {
    wxIPV4address address;
    if (!m_socket || !m_socket->GetLocal(address)) {
        return 0;
    }
    return address.Service();
}

wxSocketBase* CListenSocket::Accept() {
    return m_socket ? m_socket->Accept(false) : nullptr;
}

void CListenSocket::OnSocketEvent(wxSocketEvent& event) {
    if (event.GetSocketEvent() == wxSOCKET_CONNECTION) {
        m_server.OnAccept();
    }
}
