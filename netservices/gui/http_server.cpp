#include "netservices/gui/http_server.h"

#include "platform/string_ids.h"
#include "platform/string_table.h"
#include "platform/tick_clock.h"
#include "platform/user_services.h"

#include <cerrno>
#include <sys/epoll.h>
#include <unistd.h>
#include <wx/evtloop.h>

namespace {

constexpr int kTimeoutCheckMs = 1000;
constexpr std::uint32_t kReadEvents = EPOLLIN | EPOLLRDHUP;
constexpr std::uint32_t kWriteEvents = EPOLLOUT;
// The start-up starts the server with nobody at the screen: a failure is told, never asked.
constexpr char kStartFailedNotice[] = "web server not started";

} // namespace

CHttpServer::CHttpServer(CHttpServerSettings settings, CHttpCameraDirectory* cameras,
                         CHttpServerLimits limits)
    : CHttpSite(std::move(settings), cameras), m_limits(limits),
      m_slots(kMaxConnections, limits.connectionsPerAddress), m_timer(this) {
    Bind(wxEVT_TIMER, &CHttpServer::OnTimer, this);
    // The GUI thread runs every camera's frames: a password hash must not hold it. A connection
    // waiting for its check keeps its slot: those waiting may hold half the slots, so that a
    // flood of guesses from many addresses leaves room for everybody else.
    CheckPasswordsOnWorker([this](std::function<void()> task) { CallAfter(std::move(task)); },
                           kMaxConnections / 2);
}

CHttpServer::~CHttpServer() {
    // Before anything else goes: no result may reach a connection or a server being deleted.
    StopPasswordChecks();
    m_timer.Stop();
    m_readiness.reset();
    m_connections.clear();
    m_removed.clear();
    if (m_epoll >= 0) {
        close(m_epoll);
    }
}

BOOL CHttpServer::Start() {
    m_epoll = epoll_create1(EPOLL_CLOEXEC);
    if (m_epoll < 0) {
        qm::ShowNotice(kStartFailedNotice, {}, qm::LoadString(IDS_SOCKETS_UNAVAILABLE));
        return FALSE;
    }
    int error = 0;
    if (!m_listenSocket.Listen(GetSettings().port, error)) {
        UINT message = error == EADDRINUSE ? IDS_PORT_IN_USE : IDS_CANT_LISTEN;
        qm::ShowNotice(kStartFailedNotice, {}, qm::FormatString(message, GetSettings().port));
        return FALSE;
    }
    m_port = m_listenSocket.GetPort();
    epoll_event listening{};
    listening.events = EPOLLIN;
    listening.data.ptr = nullptr;
    if (m_port == 0 ||
        epoll_ctl(m_epoll, EPOLL_CTL_ADD, m_listenSocket.GetDescriptor(), &listening) != 0) {
        qm::ShowNotice(kStartFailedNotice, {}, qm::LoadString(IDS_CANT_START));
        return FALSE;
    }
    SetListeningPort(m_port);
    WatchSockets();
    m_timer.Start(kTimeoutCheckMs);
    return TRUE;
}

void CHttpServer::WatchSockets() {
    m_readiness.reset(wxEventLoopBase::AddSourceForFD(m_epoll, this, wxEVENT_SOURCE_INPUT));
}

void CHttpServer::OnReadWaiting() {
    // Not watched again until the turn has run: the event loop would otherwise call here again
    // and again, before the work already queued (the cameras' frames) had its turn.
    m_readiness.reset();
    CallAfter(&CHttpServer::ServeReadySockets);
}

void CHttpServer::ServeReadySockets() {
    m_inTurn = true;
    const auto turnStart = std::chrono::steady_clock::now();
    // Each round meets what became ready since the last: a client that was answered usually
    // closes, or a new one connects, while the turn is still running. Going round again while
    // the turn has time costs far less than a pass through the event loop per round.
    while (ServeRound(turnStart) && std::chrono::steady_clock::now() - turnStart <= kMaxTurnTime) {
    }
    m_inTurn = false;
    DeleteRemoved();
    WatchSockets();
}

bool CHttpServer::ServeRound(std::chrono::steady_clock::time_point turnStart) {
    epoll_event events[kMaxEventsPerRound];
    const int count = epoll_wait(m_epoll, events, static_cast<int>(kMaxEventsPerRound), 0);
    // The system lists ready sockets in the same order round after round: each round starts one
    // further on, so that no connection waits behind others that stay ready.
    const int first = count > 0 ? static_cast<int>(m_turns++ % static_cast<unsigned>(count)) : 0;
    bool waitingToBeAccepted = false;
    for (int served = 0, i = 0; i < count; ++i) {
        const epoll_event& event = events[(first + i) % count];
        auto* connection = static_cast<CRequestSocket*>(event.data.ptr);
        if (!connection) {
            waitingToBeAccepted = true;
        } else if (served > 0 && std::chrono::steady_clock::now() - turnStart > kMaxTurnTime) {
            // Still ready, so met again at the next turn, after the frames.
        } else if (!connection->IsClosed()) {
            ++served;
            connection->OnReady((event.events & (EPOLLIN | EPOLLRDHUP)) != 0,
                                (event.events & EPOLLOUT) != 0,
                                (event.events & (EPOLLERR | EPOLLHUP)) != 0);
        }
    }
    // New clients come after those already connected, but at least one each round.
    if (waitingToBeAccepted) {
        AcceptWaiting(turnStart);
    }
    return count > 0;
}

void CHttpServer::AcceptWaiting(std::chrono::steady_clock::time_point turnStart) {
    for (size_t count = 0; count < kMaxAcceptsPerRound; ++count) {
        if (count > 0 && std::chrono::steady_clock::now() - turnStart > kMaxTurnTime) {
            return;
        }
        std::string address;
        const int fd = m_listenSocket.Accept(address);
        if (fd < 0) {
            return;
        }
        const CHttpSlots::Admission admission = m_slots.Admit(address);
        if (!admission.admitted) {
            CRequestSocket::RefuseAtOnce(fd);
            continue;
        }
        if (admission.replaced != 0) {
            m_connections.at(admission.replaced)->GiveUpSlot();
        }
        const std::uint64_t id = ++m_lastId;
        CRequestSocket::Owner& owner = *this;
        auto connection = std::make_unique<CRequestSocket>(*this, owner, id, fd, address);
        epoll_event watched{};
        watched.events = kReadEvents;
        watched.data.ptr = connection.get();
        if (epoll_ctl(m_epoll, EPOLL_CTL_ADD, fd, &watched) != 0) {
            continue; // the connection closes its socket as it goes
        }
        m_slots.Take(id, address);
        CRequestSocket& client = *m_connections.emplace(id, std::move(connection)).first->second;
        // A client sends its request as soon as it has connected: it is mostly here already and
        // answered now, not one turn of the event loop later.
        client.OnReady(true, false, false);
    }
}

void CHttpServer::Watch(CRequestSocket& connection, bool read, bool write) {
    epoll_event watched{};
    watched.events = (read ? kReadEvents : 0u) | (write ? kWriteEvents : 0u);
    watched.data.ptr = &connection;
    epoll_ctl(m_epoll, EPOLL_CTL_MOD, connection.GetDescriptor(), &watched);
}

void CHttpServer::OnRequestRead(CRequestSocket& connection) {
    m_slots.StartAnswering(connection.GetId());
}

void CHttpServer::OnAnswerSent(CRequestSocket& connection) {
    m_slots.FinishAnswering(connection.GetId());
}

void CHttpServer::Remove(CRequestSocket& connection) {
    epoll_ctl(m_epoll, EPOLL_CTL_DEL, connection.GetDescriptor(), nullptr);
    m_slots.Free(connection.GetId());
    auto found = m_connections.find(connection.GetId());
    if (found == m_connections.end()) {
        return;
    }
    m_removed.push_back(std::move(found->second));
    m_connections.erase(found);
    // The connection may be inside its own notification: it is deleted once that has returned,
    // at the end of the turn or (outside a turn) right after.
    if (!m_inTurn && !m_deleteQueued) {
        m_deleteQueued = true;
        CallAfter(&CHttpServer::DeleteRemoved);
    }
}

void CHttpServer::DeleteRemoved() {
    m_deleteQueued = false;
    m_removed.clear();
}

void CHttpServer::CheckTimeouts() {
    const std::uint64_t now = qm::TickCount();
    const CRequestSocket::Deadlines deadlines{m_limits.headerTimeoutMs, kRequestTimeoutMs,
                                              kIdleTimeoutMs, kLingerMs};
    std::vector<CRequestSocket*> connections;
    for (const auto& [id, connection] : m_connections) {
        connections.push_back(connection.get());
    }
    m_inTurn = true;
    for (CRequestSocket* connection : connections) {
        connection->CloseIfLate(now, deadlines);
    }
    m_inTurn = false;
    DeleteRemoved();
}

void CHttpServer::OnTimer(wxTimerEvent&) {
    CheckTimeouts();
}

bool RemakeHttpServer(std::unique_ptr<CHttpServer>& server, CHttpCameraDirectory* cameras) {
    CHttpSessions sessions = server ? server->HandOverSessions() : CHttpSessions{};
    // The old one first: the new one listens on the same port.
    server.reset();
    server = std::make_unique<CHttpServer>(LoadHttpServerSettings(), cameras);
    if (!server->Start()) {
        server.reset();
        return false;
    }
    server->TakeOverSessions(std::move(sessions));
    return true;
}
