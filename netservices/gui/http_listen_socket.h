#pragma once

#include <memory>
#include <wx/event.h>
#include <wx/socket.h>

class CHttpServer;

// The web server's listening socket; every connection it is told of goes to the server.
class CListenSocket : public wxEvtHandler {
public:
    explicit CListenSocket(CHttpServer& server);
    ~CListenSocket() override;

    // Listens on port (0: the system chooses) on every local address; error is the system's
    // error number when it cannot.
    bool Listen(int port, int& error);
    int GetPort() const;
    // The next waiting connection, or null.
    wxSocketBase* Accept();

private:
    void OnSocketEvent(wxSocketEvent& event);

    CHttpServer& m_server;
    wxSocketServer* m_socket = nullptr;
};
