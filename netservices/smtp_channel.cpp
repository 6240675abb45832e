/*
 * Provides a deadline-bound TCP stream for SMTP, built on a non-blocking socket and poll. Connect
 * resolves the host, opens the socket and an eventfd used for cancelling. Send and ReadLine then
 * loop through WaitFor, and through RunTls once StartTls has put OpenSSL on the same socket.
 * Cancel may come from another thread: it marks the channel and makes the eventfd readable, so any
 * poll returns Failed at once. Close releases the TLS objects, socket, buffered bytes and eventfd,
 * and both Connect and the destructor call it.
 */
#include "netservices/smtp_channel.h"

#include "platform/sigpipe_block.h"

#include <algorithm>
#include <arpa/inet.h>
#include <cerrno>
#include <fcntl.h>
#include <netdb.h>
#include <openssl/err.h>
#include <openssl/ssl.h>
#include <openssl/x509v3.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <unistd.h>

namespace {

// Clamps the wait to one hour so it fits poll's int timeout. For example, a deadline 90 minutes
// away gives 3600000 ms, and WaitFor polls again afterwards. A deadline already passed gives 0,
// which WaitFor treats as a timeout.
int MillisecondsUntil(CSmtpChannel::Clock::time_point deadline) {
    auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline -
                                                                      CSmtpChannel::Clock::now());
    if (left.count() <= 0) {
        return 0;
    }
    return static_cast<int>(std::min<long long>(left.count(), 60 * 60 * 1000));
}

// The buffer is sized for an IPv6 address, which is larger than an IPv4 one, so either parse fits.
bool IsAddressLiteral(const std::string& host) {
    unsigned char buffer[sizeof(in6_addr)];
    return inet_pton(AF_INET, host.c_str(), buffer) == 1 ||
           inet_pton(AF_INET6, host.c_str(), buffer) == 1;
}

// Takes the earliest queued OpenSSL error and drops the rest so later calls start clean. With
// nothing queued, the failure is reported as the peer closing the connection.
std::string LastTlsError() {
    unsigned long error = ERR_get_error();
    ERR_clear_error();
    if (error == 0) {
        return "connection closed";
    }
    char text[256];
    ERR_error_string_n(error, text, sizeof text);
    return text;
}

} // namespace

CSmtpChannel::~CSmtpChannel() {
    Close();
}

void CSmtpChannel::Cancel() {
    // The lock keeps Cancel from writing to an eventfd that Close or Connect is closing or
    // replacing. m_cancelled is set even without an fd, so a later Connect fails at once.
    std::lock_guard lock(m_cancelLock);
    m_cancelled.store(true);
    if (m_cancelFd >= 0) {
        // The eventfd's counter is never read back, so once written it stays readable for every
        // later poll.
        [[maybe_unused]] const int written = ::eventfd_write(m_cancelFd, 1);
    }
}

void CSmtpChannel::Close() {
    // The SSL object is freed before its context, and both before the socket they use.
    if (m_tls) {
        SSL_free(m_tls);
        m_tls = nullptr;
    }
    if (m_context) {
        SSL_CTX_free(m_context);
        m_context = nullptr;
    }
    if (m_socket >= 0) {
        ::close(m_socket);
        m_socket = -1;
    }
    m_received.clear();
    // Only the eventfd is guarded, since Cancel touches nothing else.
    std::lock_guard lock(m_cancelLock);
    if (m_cancelFd >= 0) {
        ::close(m_cancelFd);
        m_cancelFd = -1;
    }
}

CSmtpChannel::Result CSmtpChannel::WaitFor(short events, Clock::time_point deadline) {
    while (true) {
        int wait = MillisecondsUntil(deadline);
        if (wait == 0) {
            return Result::TimedOut;
        }
        // The cancel fd is polled second. When eventfd creation failed and it is -1, only the
        // socket is polled.
        pollfd fds[2] = {{m_socket, events, 0}, {m_cancelFd, POLLIN, 0}};
        int ready = ::poll(fds, m_cancelFd >= 0 ? 2 : 1, wait);
        if (ready > 0) {
            // A cancel wins even when the socket is also ready. Socket errors or hang-ups count as
            // ready, and the following send or receive then reports them.
            return fds[1].revents ? Result::Failed : Result::Ok;
        }
        // An interrupted poll is retried with the remaining time recomputed.
        if (ready < 0 && errno != EINTR) {
            return Result::Failed;
        }
    }
}

CSmtpChannel::Result CSmtpChannel::Connect(const std::string& host, int port,
                                           Clock::time_point deadline) {
    // Close drops any previous connection and its eventfd. The cancel check and the new eventfd
    // are made under the lock, so a Cancel either fails this Connect or lands on the new eventfd.
    Close();
    {
        std::lock_guard lock(m_cancelLock);
        if (m_cancelled.load()) {
            return Result::Failed;
        }
        m_cancelFd = ::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
    }
    addrinfo hints{};
    hints.ai_family = AF_UNSPEC;
    hints.ai_socktype = SOCK_STREAM;
    addrinfo* addresses = nullptr;
    // The port is passed as a service string. A resolution failure is reported as Failed, not
    // TimedOut.
    if (::getaddrinfo(host.c_str(), std::to_string(port).c_str(), &hints, &addresses) != 0) {
        return Result::Failed;
    }
    Result result = Result::Failed;
    // Addresses are tried in resolver order. A Failed address moves on to the next, while TimedOut
    // stops the loop, since all addresses share one deadline.
    for (addrinfo* address = addresses; address && result != Result::Ok;
         address = address->ai_next) {
        m_socket = ::socket(address->ai_family, address->ai_socktype | SOCK_NONBLOCK | SOCK_CLOEXEC,
                            address->ai_protocol);
        if (m_socket < 0) {
            continue;
        }
        // A non-blocking connect can still succeed at once, e.g. to a local server.
        if (::connect(m_socket, address->ai_addr, address->ai_addrlen) == 0) {
            result = Result::Ok;
            break;
        }
        if (errno == EINPROGRESS) {
            result = WaitFor(POLLOUT, deadline);
            int error = 0;
            socklen_t length = sizeof error;
            // After POLLOUT, SO_ERROR holds the outcome of the asynchronous connect, such as a
            // refusal.
            if (result == Result::Ok &&
                (::getsockopt(m_socket, SOL_SOCKET, SO_ERROR, &error, &length) != 0 || error)) {
                result = Result::Failed;
            }
        }
        if (result != Result::Ok) {
            ::close(m_socket);
            m_socket = -1;
        }
        if (result == Result::TimedOut) {
            break;
        }
    }
    ::freeaddrinfo(addresses);
    // Failed if no address could even open a socket.
    return result;
}

template <typename Call>
CSmtpChannel::Result CSmtpChannel::RunTls(Call call, int& result, Clock::time_point deadline) {
    while (true) {
        result = call();
        if (result > 0) {
            return Result::Ok;
        }
        int error = SSL_get_error(m_tls, result);
        Result waited;
        if (error == SSL_ERROR_WANT_READ) {
            waited = WaitFor(POLLIN, deadline);
        } else if (error == SSL_ERROR_WANT_WRITE) {
            waited = WaitFor(POLLOUT, deadline);
        } else {
            return Result::Failed;
        }
        if (waited != Result::Ok) {
            return waited;
        }
    }
}

CSmtpChannel::Result CSmtpChannel::Send(const std::string& data, Clock::time_point deadline) {
    // The block also covers SSL_write, whose socket writes cannot carry MSG_NOSIGNAL.
    qm::SigpipeBlock noSigpipe;
    size_t sent = 0;
    while (sent < data.size()) {
        if (m_tls) {
            int wrote = 0;
            // Each TLS write is capped at 1 MiB so the length fits SSL_write's int parameter.
            int chunk = static_cast<int>(std::min<size_t>(data.size() - sent, 1 << 20));
            Result result = RunTls([&] { return SSL_write(m_tls, data.data() + sent, chunk); },
                                   wrote, deadline);
            if (result != Result::Ok) {
                return result;
            }
            sent += static_cast<size_t>(wrote);
            continue;
        }
        // EAGAIN means the send buffer is full, so the loop waits for POLLOUT and retries the
        // remaining bytes.
        ssize_t wrote = ::send(m_socket, data.data() + sent, data.size() - sent, MSG_NOSIGNAL);
        if (wrote > 0) {
            sent += static_cast<size_t>(wrote);
        } else if (wrote < 0 && (errno == EAGAIN || errno == EINTR)) {
            Result waited = WaitFor(POLLOUT, deadline);
            if (waited != Result::Ok) {
                return waited;
            }
        } else {
            return Result::Failed;
        }
    }
    return Result::Ok;
}

CSmtpChannel::Result CSmtpChannel::Fill(Clock::time_point deadline) {
    char buffer[1024];
    // One TLS read returns at most 1024 decrypted bytes, which may be less than a full line.
    if (m_tls) {
        int got = 0;
        Result result =
            RunTls([&] { return SSL_read(m_tls, buffer, sizeof buffer); }, got, deadline);
        if (result == Result::Ok) {
            m_received.append(buffer, static_cast<size_t>(got));
        }
        return result;
    }
    while (true) {
        ssize_t got = ::recv(m_socket, buffer, sizeof buffer, 0);
        if (got > 0) {
            m_received.append(buffer, static_cast<size_t>(got));
            return Result::Ok;
        }
        if (got < 0 && (errno == EAGAIN || errno == EINTR)) {
            Result waited = WaitFor(POLLIN, deadline);
            if (waited != Result::Ok) {
                return waited;
            }
            continue;
        }
        // recv returning 0 means the peer closed.
        return Result::Failed; // closed by the peer, or broken
    }
}

// For example, with maxLength 1024, a line whose CR LF starts at index 1024 or earlier is
// returned. Once more than 1025 bytes are buffered with no such CR LF, the call fails instead of
// reading further.
CSmtpChannel::Result CSmtpChannel::ReadLine(std::string& line, size_t maxLength,
                                            Clock::time_point deadline) {
    if (m_socket < 0) {
        return Result::Failed;
    }
    while (true) {
        size_t end = m_received.find("\r\n");
        if (end != std::string::npos && end <= maxLength) {
            line = m_received.substr(0, end);
            m_received.erase(0, end + 2);
            return Result::Ok;
        }
        if (m_received.size() > maxLength + 1) {
            return Result::Failed;
        }
        Result result = Fill(deadline);
        if (result != Result::Ok) {
            return result;
        }
    }
}

CSmtpChannel::Result CSmtpChannel::StartTls(const std::string& host, Clock::time_point deadline,
                                            std::string& errorText) {
    // Bytes that arrived before the switch were sent in clear and could have been injected.
    m_received.clear();
    // The context uses the system's default trust paths and refuses anything below TLS 1.2.
    m_context = SSL_CTX_new(TLS_client_method());
    if (!m_context || SSL_CTX_set_default_verify_paths(m_context) != 1 ||
        SSL_CTX_set_min_proto_version(m_context, TLS1_2_VERSION) != 1) {
        errorText = LastTlsError();
        return Result::Failed;
    }
    // With SSL_VERIFY_PEER, a certificate that fails verification makes the handshake fail.
    SSL_CTX_set_verify(m_context, SSL_VERIFY_PEER, nullptr);
    m_tls = SSL_new(m_context);
    if (!m_tls || SSL_set_fd(m_tls, m_socket) != 1) {
        errorText = LastTlsError();
        return Result::Failed;
    }
    bool literal = IsAddressLiteral(host);
    // An IP literal is checked against the certificate's IP entries and sends no SNI. A name is
    // both checked against the certificate and sent as SNI.
    bool named = literal ? X509_VERIFY_PARAM_set1_ip_asc(SSL_get0_param(m_tls), host.c_str()) == 1
                         : SSL_set1_host(m_tls, host.c_str()) == 1 &&
                               SSL_set_tlsext_host_name(m_tls, host.c_str()) == 1;
    if (!named) {
        errorText = LastTlsError();
        return Result::Failed;
    }
    // The handshake writes to the socket, so SIGPIPE is blocked here as in Send.
    qm::SigpipeBlock noSigpipe;
    int handshake = 0;
    Result result = RunTls([&] { return SSL_connect(m_tls); }, handshake, deadline);
    if (result == Result::Failed) {
        // When certificate verification was the cause, its reason is reported. Otherwise the
        // queued OpenSSL error is reported.
        long verify = SSL_get_verify_result(m_tls);
        errorText = verify != X509_V_OK ? X509_verify_cert_error_string(verify) : LastTlsError();
    }
    // A timeout is returned without filling errorText.
    return result;
}
