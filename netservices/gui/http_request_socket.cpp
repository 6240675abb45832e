#include "netservices/gui/http_request_socket.h"

#include "netservices/gui/http_server.h"
#include "netservices/http_status.h"
#include "platform/tick_clock.h"

#include <sys/socket.h>

namespace {

constexpr size_t kReadSize = 4096;
// What one socket notification reads or sends at most before the GUI thread does other work.
constexpr size_t kMaxBytesPerTurn = 256 * 1024;

} // namespace

CRequestSocket::CRequestSocket(CHttpServer& server, wxSocketBase* socket, std::string address)
    : CHttpConnection(server), m_server(server), m_socket(socket), m_address(std::move(address)),
      m_created(qm::TickCount()), m_lastProgress(m_created) {
    m_socket->SetFlags(wxSOCKET_NOWAIT);
    m_socket->SetEventHandler(*this);
    m_socket->SetNotify(wxSOCKET_INPUT_FLAG | wxSOCKET_OUTPUT_FLAG | wxSOCKET_LOST_FLAG);
    m_socket->Notify(true);
    Bind(wxEVT_SOCKET, &CRequestSocket::OnSocketEvent, this);
}

CRequestSocket::~CRequestSocket() {
    if (m_socket) {
        m_socket->Notify(false);
        m_socket->Destroy();
    }
}

void CRequestSocket::Close() {
    if (m_closed) {
        return;
    }
    m_closed = true;
    m_socket->Notify(false);
    m_socket->Close();
    m_server.Remove(this);
}

std::string CRequestSocket::PeerAddress(wxSocketBase& socket) {
    wxIPV4address peer;
    return socket.GetPeer(peer) ? peer.IPAddress().ToStdString() : std::string();
}

void CRequestSocket::RefuseBusy() {
    m_refused = true;
    AppendErrorStatus(kHttpUnavailable);
    m_answering = true;
    OnSend();
}

bool CRequestSocket::CloseIfTimedOut(std::uint64_t now) {
    bool late = m_lingering
                    ? now - m_lastProgress > CHttpServer::kLingerMs
                    : now - m_lastProgress > CHttpServer::kIdleTimeoutMs ||
                          (!m_answering && now - m_created > CHttpServer::kRequestTimeoutMs);
    if (late) {
        Close();
    }
    return late;
}

void CRequestSocket::OnSocketEvent(wxSocketEvent& event) {
    switch (event.GetSocketEvent()) {
    case wxSOCKET_INPUT:
        OnReceive();
        break;
    case wxSOCKET_OUTPUT:
        OnSend();
        break;
    case wxSOCKET_LOST:
        Close();
        break;
    default:
        break;
    }
}

void CRequestSocket::OnReceive() {
    char data[kReadSize];
    for (size_t turn = 0; !m_closed; turn += kReadSize) {
        if (turn >= kMaxBytesPerTurn) {
            // A client that sends faster than this thread reads must not hold it: go on later.
            CallAfter(&CRequestSocket::OnReceive);
            return;
        }
        m_socket->Read(data, sizeof data);
        size_t got = m_socket->LastReadCount();
        if (got == 0) {
            if (m_socket->Error() && m_socket->LastError() != wxSOCKET_WOULDBLOCK) {
                Close();
            }
            return;
        }
        if (m_answering) {
            // Past the request: read and dropped, so that closing sends no reset. It is no
            // progress: only the answer moving on keeps the connection.
            continue;
        }
        m_lastProgress = qm::TickCount();
        if (Receive(data, got)) {
            m_answering = true;
            ProcessRequest(m_address);
            OnSend();
        }
    }
}

void CRequestSocket::OnAnswerReady() {
    OnSend();
}

void CRequestSocket::OnSend() {
    if (!m_answering || m_lingering || m_closed || IsWaitingForLogin()) {
        return;
    }
    const char* data = nullptr;
    size_t size = 0;
    for (size_t turn = 0; GetOutput(data, size); turn += size) {
        if (turn >= kMaxBytesPerTurn) {
            // A long download to a fast client goes in slices, so frames and other clients get
            // their turn in between.
            CallAfter(&CRequestSocket::OnSend);
            return;
        }
        m_socket->Write(data, static_cast<wxUint32>(size));
        size_t sent = m_socket->LastWriteCount();
        OnSent(sent);
        if (sent > 0) {
            m_lastProgress = qm::TickCount();
        }
        if (m_socket->Error()) {
            if (m_socket->LastError() != wxSOCKET_WOULDBLOCK) {
                Close();
            }
            return;
        }
    }
    FinishSending();
}

void CRequestSocket::FinishSending() {
    // The system's own half-close: after wx's, reads fail, and what the client still sends would
    // then reset the connection, possibly before the client has read its answer.
    shutdown(m_socket->GetSocket(), SHUT_WR);
    m_lingering = true;
    m_lastProgress = qm::TickCount();
}
