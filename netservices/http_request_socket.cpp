#include "netservices/http_request_socket.h"

#include "platform/tick_clock.h"

#include <cerrno>
#include <sys/socket.h>
#include <sys/uio.h>
#include <unistd.h>

namespace {

constexpr size_t kReadSize = 16 * 1024;
// What one turn sends to a connection, or reads from one past its request, at most: a long
// download or a client that keeps sending goes on in later turns, after the others.
constexpr size_t kMaxBytesPerTurn = 256 * 1024;

// Closes a socket after reading what the client has sent and nobody read (a little of it at
// most): unread input would make the system answer the client with a reset, which can reach it
// before it has read what was sent to it.
void CloseAfterReading(int fd, bool clientDone = false) {
    if (clientDone) {
        close(fd); // nothing more can come
        return;
    }
    char unread[kReadSize];
    for (size_t drained = 0; drained < kMaxBytesPerTurn; drained += kReadSize) {
        if (recv(fd, unread, sizeof unread, MSG_DONTWAIT) <= 0) {
            break;
        }
    }
    close(fd);
}

} // namespace

CRequestSocket::CRequestSocket(CHttpSite& site, Owner& owner, std::uint64_t id, int fd,
                               std::string address)
    : CHttpConnection(site), m_owner(owner), m_id(id), m_fd(fd), m_address(std::move(address)),
      m_created(qm::TickCount()), m_lastProgress(m_created) {}

CRequestSocket::~CRequestSocket() {
    if (m_fd >= 0) {
        close(m_fd);
    }
}

void CRequestSocket::Close() {
    if (m_closed) {
        return;
    }
    m_closed = true;
    m_owner.Remove(*this);
    // Freed at once: a flood of connections leaves nothing waiting to be cleaned up.
    CloseAfterReading(m_fd, m_clientDone);
    m_fd = -1;
}

void CRequestSocket::RefuseAtOnce(int fd) {
    const std::string busy = BusyAnswer();
    // Sent at once, not held back for the close: a close that finds input still unread drops
    // what it has not sent.
    send(fd, busy.data(), busy.size(), MSG_NOSIGNAL | MSG_DONTWAIT);
    CloseAfterReading(fd);
}

void CRequestSocket::GiveUpSlot() {
    if (m_closed) {
        return;
    }
    if (m_lingering) {
        Close();
        return;
    }
    m_closed = true;
    m_owner.Remove(*this);
    RefuseAtOnce(m_fd);
    m_fd = -1;
}

bool CRequestSocket::CloseIfLate(std::uint64_t now, const Deadlines& deadlines) {
    const std::uint64_t age = now - m_created;
    const std::uint64_t still = now - m_lastProgress;
    const bool late = m_lingering
                          ? still > deadlines.linger
                          : still > deadlines.idle ||
                                (!m_answering && (age > deadlines.request ||
                                                  (!HasReadHeader() && age > deadlines.header)));
    if (late && IsWaitingForLogin()) {
        GiveUpSlot(); // its password was not looked at: it is told the server is busy
    } else if (late) {
        Close();
    }
    return late;
}

void CRequestSocket::OnReady(bool readable, bool writable, bool failed) {
    if (failed && !readable) {
        Close();
        return;
    }
    if (readable) {
        OnReceive();
    }
    if (writable && !m_closed) {
        OnSend();
    }
}

void CRequestSocket::OnReceive() {
    char data[kReadSize];
    for (size_t turn = 0; !m_closed && turn < kMaxBytesPerTurn; turn += kReadSize) {
        ssize_t got = recv(m_fd, data, sizeof data, MSG_DONTWAIT);
        if (got < 0) {
            if (errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR) {
                Close();
            }
            return;
        }
        if (got == 0) {
            // The client has sent all it will. An answer still being sent goes on; otherwise
            // there is nothing left to do.
            m_clientDone = true;
            if (!m_answering || m_lingering) {
                Close();
            } else {
                UpdateWatch();
            }
            return;
        }
        if (m_answering) {
            // Past the request: read and dropped, so that closing sends no reset. It is no
            // progress: only the answer moving on keeps the connection.
            continue;
        }
        m_lastProgress = qm::TickCount();
        if (Receive(data, static_cast<size_t>(got))) {
            m_answering = true;
            m_owner.OnRequestRead(*this);
            ProcessRequest(m_address);
            OnSend();
        }
        // One piece of a request per turn: the others get theirs first.
        return;
    }
}

void CRequestSocket::OnAnswerReady() {
    OnSend();
}

void CRequestSocket::OnSend() {
    if (!m_answering || m_lingering || m_closed || IsWaitingForLogin()) {
        return;
    }
    for (size_t turn = 0; turn < kMaxBytesPerTurn;) {
        COutputPiece pieces[2];
        const size_t count = GetOutputPieces(pieces);
        if (count == 0) {
            FinishSending();
            return;
        }
        // The header and a body in memory go out together.
        iovec parts[2];
        for (size_t i = 0; i < count; ++i) {
            parts[i] = {const_cast<char*>(pieces[i].data), pieces[i].size};
        }
        msghdr message{};
        message.msg_iov = parts;
        message.msg_iovlen = count;
        // An answer always ends in a shutdown: a last piece shorter than a segment is held
        // back (MSG_MORE) until then and goes out with the FIN, in one segment and one wake-up
        // of the client instead of two.
        ssize_t sent = sendmsg(m_fd, &message, MSG_NOSIGNAL | MSG_DONTWAIT | MSG_MORE);
        if (sent < 0) {
            if (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR) {
                m_moreToSend = true;
                UpdateWatch();
            } else {
                Close();
            }
            return;
        }
        if (sent == 0) {
            break; // nothing taken: tried again once the socket is writable
        }
        OnSent(static_cast<size_t>(sent));
        turn += static_cast<size_t>(sent);
        m_lastProgress = qm::TickCount();
    }
    // The rest goes in the next turns, while the socket stays writable.
    m_moreToSend = true;
    UpdateWatch();
}

void CRequestSocket::FinishSending() {
    // Only our side is shut: what the client still sends is read, so that closing sends no
    // reset that could reach the client before it has read its answer.
    shutdown(m_fd, SHUT_WR);
    m_lingering = true;
    m_lastProgress = qm::TickCount();
    if (m_clientDone) {
        Close();
        return;
    }
    m_owner.OnAnswerSent(*this);
    m_moreToSend = false;
    UpdateWatch();
}

void CRequestSocket::UpdateWatch() {
    const bool read = !m_clientDone;
    if (read != m_watchingRead || m_moreToSend != m_watchingWrite) {
        m_watchingRead = read;
        m_watchingWrite = m_moreToSend;
        m_owner.Watch(*this, read, m_moreToSend);
    }
}
