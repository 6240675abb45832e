#pragma once

#include "netservices/http_connection.h"

#include <cstdint>
#include <string>

// One client connection on a non-blocking socket: reads the request, answers it, then shuts its
// side down and reads what the client may still send until the client closes. Its owner watches
// the socket and tells it when it is ready; it never blocks and never reads or sends more than a
// slice per turn, so no client holds the thread it shares with the cameras.
class CRequestSocket : public CHttpConnection {
public:
    // What a connection asks of the server that owns it.
    class Owner {
    public:
        // Tell the connection when its socket can be read, or written, or both.
        virtual void Watch(CRequestSocket& connection, bool read, bool write) = 0;
        // The connection has read its request.
        virtual void OnRequestRead(CRequestSocket& connection) = 0;
        // The connection has sent its whole answer and waits only for its client to close.
        virtual void OnAnswerSent(CRequestSocket& connection) = 0;
        // The connection has closed its socket and may be deleted once the turn is over.
        virtual void Remove(CRequestSocket& connection) = 0;

    protected:
        ~Owner() = default;
    };

    // How long a connection may take, in milliseconds.
    struct Deadlines {
        std::uint64_t header;  // from the connection to the end of the request header
        std::uint64_t request; // from the connection to the end of the request
        std::uint64_t idle;    // without any progress
        std::uint64_t linger;  // reading what the client still sends after the answer
    };

    // fd: the accepted socket, which the connection closes; address: the client's, dotted.
    CRequestSocket(CHttpSite& site, Owner& owner, std::uint64_t id, int fd, std::string address);
    ~CRequestSocket() override;

    std::uint64_t GetId() const { return m_id; }
    int GetDescriptor() const { return m_fd; }
    const std::string& GetAddress() const { return m_address; }
    bool IsClosed() const { return m_closed; }

    // The socket is ready: readable (or closed by the client), writable, or failed.
    void OnReady(bool readable, bool writable, bool failed);
    // Closes a connection that has run past a deadline; true when it did.
    bool CloseIfLate(std::uint64_t now, const Deadlines& deadlines);
    // Gives up the connection's slot for another client: closes, after answering 503 at once
    // when it had not been answered yet.
    void GiveUpSlot();
    void Close();

    // The answer to a client the server has no room for, on a socket just accepted: what the
    // client sent already is read (so that closing sends no reset), the busy answer is sent,
    // the socket closed. Nothing is kept of it.
    static void RefuseAtOnce(int fd);

protected:
    void OnAnswerReady() override;

private:
    void OnReceive();
    void OnSend();
    void FinishSending();
    void UpdateWatch();

    Owner& m_owner;
    std::uint64_t m_id;
    int m_fd;
    std::string m_address;
    std::uint64_t m_created;
    std::uint64_t m_lastProgress;
    bool m_answering = false;
    bool m_lingering = false;
    bool m_clientDone = false;  // the client sends nothing more
    bool m_moreToSend = false;  // the answer goes on once the socket is writable
    bool m_watchingRead = true; // what the owner watches for: the socket starts read-watched
    bool m_watchingWrite = false;
    bool m_closed = false;
};
