#pragma once

#include "netservices/http_connection.h"

#include <cstdint>
#include <string>
#include <wx/event.h>
#include <wx/socket.h>

class CHttpServer;

// One client connection on a non-blocking wx socket: reads the request, answers it, then shuts
// its side down and reads what the client may still send until the client closes.
class CRequestSocket : public wxEvtHandler, public CHttpConnection {
public:
    // address: the client's, in dotted form (PeerAddress).
    CRequestSocket(CHttpServer& server, wxSocketBase* socket, std::string address);
    ~CRequestSocket() override;

    static std::string PeerAddress(wxSocketBase& socket);
    const std::string& GetAddress() const { return m_address; }

    // Answers 503 at once: the server, or this client's address, has too many connections.
    void RefuseBusy();
    bool IsRefused() const { return m_refused; }
    // Closes a connection whose client was too slow; true when it did.
    bool CloseIfTimedOut(std::uint64_t now);
    void Close();

protected:
    void OnAnswerReady() override;

private:
    void OnSocketEvent(wxSocketEvent& event);
    void OnReceive();
    void OnSend();
    void FinishSending();

    CHttpServer& m_server;
    wxSocketBase* m_socket;
    std::string m_address;
    std::uint64_t m_created;
    std::uint64_t m_lastProgress;
    bool m_answering = false;
    bool m_lingering = false;
    bool m_closed = false;
    bool m_refused = false;
};
