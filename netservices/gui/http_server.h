#pragma once

#include "netservices/http_site.h"

#include <cstdint>
#include <memory>
#include <vector>
#include <wx/event.h>
#include <wx/timer.h>

class CListenSocket;
class CRequestSocket;

// What the server allows one client address, given when it is made.
struct CHttpServerLimits {
    static constexpr size_t kDefaultConnectionsPerAddress = 16;
    // Connections one address may hold at a time; past them that address alone gets 503, so one
    // client cannot take every connection from the other viewers.
    size_t connectionsPerAddress = kDefaultConnectionsPerAddress;
};

// The web server: listens on its port on the GUI thread and keeps track of every connection, so
// that deleting the server (the settings sheet's Apply) closes them all, also mid-download.
class CHttpServer : public wxEvtHandler, public CHttpSite {
public:
    static constexpr size_t kMaxConnections = 64;
    static constexpr size_t kMaxRefusing = 64; // connections at a time that are answered 503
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

    void OnAccept();
    // The connection is done; it is deleted once its notification has returned.
    void Remove(CRequestSocket* connection);
    // Closes connections that send too slowly or stall; runs every second.
    void CheckTimeouts();
    size_t GetConnectionCount() const { return m_connections.size(); }

private:
    void OnTimer(wxTimerEvent& event);
    void DeleteRemoved();
    // Connections being served (not told "busy"), in all and from one address.
    size_t CountServed(const std::string* address = nullptr) const;

    std::unique_ptr<CListenSocket> m_listenSocket;
    std::vector<std::unique_ptr<CRequestSocket>> m_connections;
    std::vector<std::unique_ptr<CRequestSocket>> m_removed;
    wxTimer m_timer;
    CHttpServerLimits m_limits;
    int m_port = 0;
};
