#pragma once

#include "netservices/http_listen_socket.h"
#include "netservices/http_request_socket.h"
#include "netservices/http_site.h"
#include "netservices/http_slots.h"

#include <chrono>
#include <cstdint>
#include <map>
#include <memory>
#include <vector>
#include <wx/event.h>
#include <wx/evtloopsrc.h>
#include <wx/timer.h>

// What the server allows its clients, given when it is made.
struct CHttpServerLimits {
    static constexpr size_t kDefaultConnectionsPerAddress = 16;
    static constexpr std::uint64_t kDefaultHeaderTimeoutMs = 5 * 1000;
    // Connections one address may hold at a time; past them that address alone gets 503, so one
    // client cannot take every connection from the other viewers.
    size_t connectionsPerAddress = kDefaultConnectionsPerAddress;
    // A connection whose request header is not complete by then is closed: a client that sends
    // slowly holds its slot no longer.
    std::uint64_t headerTimeoutMs = kDefaultHeaderTimeoutMs;
};

// The web server: listens on its port and serves its connections on the GUI thread, which it
// shares with the cameras. All sockets are watched through one source of the event loop; when
// any is ready, one turn of bounded work is queued behind the work already waiting (the cameras'
// frames among it), and the sockets are watched again once that turn is done. A turn goes round
// the ready sockets again while it has time left. The server keeps
// track of every connection, so that deleting it (the settings sheet's Apply) closes them all,
// also mid-download.
class CHttpServer : public wxEvtHandler,
                    public CHttpSite,
                    private CRequestSocket::Owner,
                    private wxEventLoopSourceHandler {
public:
    static constexpr size_t kMaxConnections = 64;
    // Connections accepted, and ready sockets served, in one round of a turn at most.
    static constexpr size_t kMaxAcceptsPerRound = 16;
    static constexpr size_t kMaxEventsPerRound = 64;
    // A turn takes on no further socket once it has run this long: a camera's frame, waiting
    // behind it, is kept only when it is taken in before the next one comes.
    static constexpr std::chrono::milliseconds kMaxTurnTime{1};
    static constexpr std::uint64_t kRequestTimeoutMs = 30 * 1000; // whole request must arrive
    static constexpr std::uint64_t kIdleTimeoutMs = 30 * 1000;    // without any progress
    static constexpr std::uint64_t kLingerMs = 2 * 1000; // reading what a client still sends

    CHttpServer(CHttpServerSettings settings, CHttpCameraDirectory* cameras,
                CHttpServerLimits limits = {});
    ~CHttpServer() override;

    // Listens on the configured port; tells the user and returns FALSE when it cannot.
    BOOL Start();
    // The port listened on: the configured one, or the one the system chose for port 0.
    int GetPort() const { return m_port; }

    // Closes connections that send too slowly or stall; runs every second.
    void CheckTimeouts();
    // Connections being served; those refused are answered and closed at once and never count.
    size_t GetConnectionCount() const { return m_connections.size(); }

private:
    void OnReadWaiting() override;
    void OnWriteWaiting() override {}
    void OnExceptionWaiting() override {}
    void Watch(CRequestSocket& connection, bool read, bool write) override;
    void OnRequestRead(CRequestSocket& connection) override;
    void OnAnswerSent(CRequestSocket& connection) override;
    void Remove(CRequestSocket& connection) override;

    void WatchSockets();
    void ServeReadySockets();
    // One round of a turn: serves the sockets ready now; false when none was.
    bool ServeRound(std::chrono::steady_clock::time_point turnStart);
    // Accepts the connections waiting, as many as the turn has room for.
    void AcceptWaiting(std::chrono::steady_clock::time_point turnStart);
    void DeleteRemoved();
    void OnTimer(wxTimerEvent& event);

    CHttpServerLimits m_limits;
    CListenSocket m_listenSocket;
    int m_epoll = -1;
    std::unique_ptr<wxEventLoopSource> m_readiness;
    std::map<std::uint64_t, std::unique_ptr<CRequestSocket>> m_connections; // by id
    std::vector<std::unique_ptr<CRequestSocket>> m_removed;
    bool m_deleteQueued = false;
    bool m_inTurn = false;
    std::uint64_t m_lastId = 0;
    unsigned m_turns = 0;
    CHttpSlots m_slots;
    wxTimer m_timer;
    int m_port = 0;
};

// Makes the server anew from the stored settings, replacing the one given (when any): the
// settings were applied. Who was logged in stays so unless the password or the server's address
// changed. False, with the user told why and no server left, when it cannot listen.
bool RemakeHttpServer(std::unique_ptr<CHttpServer>& server, CHttpCameraDirectory* cameras);
