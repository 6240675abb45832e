/*
 * Lets only one instance run per private folder and lets later starts pass requests to it.
 * BecomeFirst takes an exclusive flock on a lock file, binds a Unix socket in the same folder and
 * starts a listener thread. That thread answers one connection at a time through Answer and runs
 * the restore and open callbacks. Later starts, failing the lock, use AskFirstToRestore or
 * AskFirstToOpen, which send one newline-ended line and read a two-byte answer before a deadline.
 * The destructor releases the lock, wakes the listener through a pipe, joins it and closes the
 * descriptors.
 */
#include "shell/single_instance.h"

#include "platform/xdg_folders.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <string>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

namespace {

constexpr char kRequest[] = "restore\n";
// Followed by the file's absolute path and a line end.
constexpr char kOpenRequest[] = "open ";
// Leaves room for a 4096-byte path after "open " plus the line end, since sizeof counts the
// terminating zero as one byte.
constexpr size_t kMaxRequest = 4096 + sizeof kOpenRequest;
// Every answer is one of these, all of one length.
constexpr char kRestored[] = "1\n";
constexpr char kStaying[] = "0\n";
constexpr char kClosing[] = "2\n";
constexpr size_t kAnswerSize = sizeof kRestored - 1;
constexpr int kRequestTimeoutMs = 1000;

// The folder exists, is a real folder of this user and nobody else may enter it.
bool MakePrivateFolder(const std::filesystem::path& folder) {
    std::error_code error;
    std::filesystem::create_directories(folder.parent_path(), error);
    // EEXIST is accepted, so an existing folder is judged by the lstat check instead. It must be a
    // real folder, not a link, owned by this user, with no group or other permission bits.
    if (mkdir(folder.c_str(), 0700) != 0 && errno != EEXIST) {
        return false;
    }
    struct stat info {};
    return lstat(folder.c_str(), &info) == 0 && S_ISDIR(info.st_mode) && info.st_uid == getuid() &&
           (info.st_mode & 077) == 0;
}

bool SocketAddress(const std::filesystem::path& folder, sockaddr_un& address) {
    const std::string path = (folder / "socket").string();
    address = {};
    address.sun_family = AF_UNIX;
    // The path and its terminating zero must fit in sun_path; a longer path makes BecomeFirst and
    // Ask fail.
    if (path.size() >= sizeof address.sun_path) {
        return false;
    }
    std::memcpy(address.sun_path, path.c_str(), path.size() + 1);
    return true;
}

int RemainingMs(std::chrono::steady_clock::time_point deadline) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
        deadline - std::chrono::steady_clock::now());
    // Once the deadline has passed, poll gets 0 and returns at once instead of blocking.
    return left.count() > 0 ? static_cast<int>(left.count()) : 0;
}

bool WaitFor(int fd, short events, std::chrono::steady_clock::time_point deadline) {
    pollfd entry{fd, events, 0};
    int ready;
    do {
        // An interrupted poll is retried with only the time still left, so signals do not stretch
        // the deadline.
        ready = poll(&entry, 1, RemainingMs(deadline));
    } while (ready < 0 && errno == EINTR);
    return ready > 0 && (entry.revents & events);
}

} // namespace

std::filesystem::path CSingleInstance::DefaultFolder() {
    return qm::XdgConfigHome() / "quillmere" / "instance";
}

CSingleInstance::CSingleInstance(std::filesystem::path folder) : m_folder(std::move(folder)) {}

// The lock goes before the answers stop: a later start that waits while this instance closes
// finds it free as soon as nobody answers.
CSingleInstance::~CSingleInstance() {
    if (m_lockFile >= 0) {
        close(m_lockFile);
    }
    if (m_listener.joinable()) {
        const char stop = 0;
        [[maybe_unused]] ssize_t written = write(m_stopPipe[1], &stop, 1);
        m_listener.join();
    }
    for (int fd : {m_listenSocket, m_stopPipe[0], m_stopPipe[1]}) {
        if (fd >= 0) {
            close(fd);
        }
    }
}

bool CSingleInstance::BecomeFirst(std::function<bool()> restoreRequest,
                                  std::function<OpenAnswer(const std::string& file)> openRequest) {
    sockaddr_un address;
    if (!MakePrivateFolder(m_folder) || !SocketAddress(m_folder, address)) {
        return false;
    }
    m_lockFile = open((m_folder / "lock").c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    // LOCK_NB makes a second instance fail at once while the first holds the lock. The lock lasts
    // as long as m_lockFile stays open.
    if (m_lockFile < 0 || flock(m_lockFile, LOCK_EX | LOCK_NB) != 0) {
        return false;
    }
    // Removes a socket left by an instance that ended without cleaning up. This runs only under
    // the lock, so a living first instance's socket is never removed.
    unlink(address.sun_path);
    m_listenSocket = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (m_listenSocket < 0 ||
        bind(m_listenSocket, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
        listen(m_listenSocket, 4) != 0 || pipe2(m_stopPipe, O_CLOEXEC) != 0) {
        return false;
    }
    // The callbacks are stored before the thread starts, so Listen always sees them set.
    m_restoreRequest = std::move(restoreRequest);
    m_openRequest = std::move(openRequest);
    m_listener = std::thread([this] { Listen(); });
    return true;
}

void CSingleInstance::Listen() {
    for (;;) {
        // Blocks with no timeout until a client connects or the destructor writes to the stop
        // pipe.
        pollfd entries[2] = {{m_listenSocket, POLLIN, 0}, {m_stopPipe[0], POLLIN, 0}};
        if (poll(entries, 2, -1) < 0) {
            if (errno == EINTR) {
                continue;
            }
            return;
        }
        // Any event on the stop pipe, whether a byte or a hang-up, ends the thread.
        if (entries[1].revents) {
            return;
        }
        if (entries[0].revents & POLLIN) {
            const int connection = accept4(m_listenSocket, nullptr, nullptr, SOCK_CLOEXEC);
            if (connection >= 0) {
                // One connection is answered before the next is accepted, so a slow client holds
                // the others for up to kRequestTimeoutMs.
                Answer(connection);
                close(connection);
            }
        }
    }
}

// Anything but the two requests is ignored; a client that sends too slowly is dropped.
void CSingleInstance::Answer(int connection) {
    const auto deadline =
        std::chrono::steady_clock::now() + std::chrono::milliseconds(kRequestTimeoutMs);
    std::string received;
    char buffer[256];
    // Reads until a line end, kMaxRequest bytes or the deadline, and each recv is capped so
    // received never exceeds kMaxRequest.
    while (received.find('\n') == std::string::npos && received.size() < kMaxRequest &&
           WaitFor(connection, POLLIN, deadline)) {
        const ssize_t count =
            recv(connection, buffer, std::min(sizeof buffer, kMaxRequest - received.size()), 0);
        if (count <= 0) {
            return;
        }
        received.append(buffer, static_cast<size_t>(count));
    }
    const size_t end = received.find('\n');
    // Exactly one line is accepted: "open /a.qlm\n" passes, while "restore\nx" or a line without
    // its end gets no answer at all.
    if (end == std::string::npos || end + 1 != received.size()) {
        return;
    }
    const char* answer = kStaying;
    if (received == kRequest) {
        answer = m_restoreRequest && m_restoreRequest() ? kRestored : kStaying;
    } else if (received.starts_with(kOpenRequest)) {
        constexpr size_t start = sizeof kOpenRequest - 1;
        const std::string file = received.substr(start, end - start);
        // Only absolute paths reach the callback; a relative path, or a missing callback, gets
        // "0\n".
        if (file.starts_with('/') && m_openRequest) {
            switch (m_openRequest(file)) {
            case OpenAnswer::Taken:
                answer = kRestored;
                break;
            case OpenAnswer::Closing:
                answer = kClosing;
                break;
            case OpenAnswer::Refused:
                break;
            }
        }
    } else {
        return;
    }
    // With MSG_NOSIGNAL, a client that already hung up makes the send fail instead of raising
    // SIGPIPE.
    send(connection, answer, kAnswerSize, MSG_NOSIGNAL);
}

bool CSingleInstance::AskFirstToRestore(const std::filesystem::path& folder, int timeoutMs) {
    return Ask(folder, kRequest, timeoutMs) == kRestored;
}

CSingleInstance::OpenAnswer CSingleInstance::AskFirstToOpen(const std::filesystem::path& folder,
                                                            const std::string& file,
                                                            int timeoutMs) {
    // The request is "open ", then file, then a line end, which is file.size() + 6 bytes and must
    // stay below kMaxRequest. A newline in file would end the request early.
    if (!file.starts_with('/') || file.find('\n') != std::string::npos ||
        file.size() + sizeof kOpenRequest >= kMaxRequest) {
        return OpenAnswer::Refused;
    }
    const std::string answer = Ask(folder, kOpenRequest + file + "\n", timeoutMs);
    if (answer == kRestored) {
        return OpenAnswer::Taken;
    }
    return answer == kClosing ? OpenAnswer::Closing : OpenAnswer::Refused;
}

std::string CSingleInstance::Ask(const std::filesystem::path& folder, const std::string& request,
                                 int timeoutMs) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    sockaddr_un address;
    struct stat info {};
    // The folder must pass the same owner and permission test the first instance applied, so
    // requests only go to a private folder of this user.
    if (!SocketAddress(folder, address) || lstat(folder.c_str(), &info) != 0 ||
        info.st_uid != getuid() || (info.st_mode & 077) != 0) {
        return {};
    }
    // Non-blocking, so connecting and reading are both bounded by the deadline built from
    // timeoutMs.
    const int connection = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    if (connection < 0) {
        return {};
    }
    std::string answer;
    const bool connected =
        connect(connection, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0 ||
        (errno == EINPROGRESS && WaitFor(connection, POLLOUT, deadline));
    if (connected && send(connection, request.data(), request.size(), MSG_NOSIGNAL) ==
                         static_cast<ssize_t>(request.size())) {
        char buffer[kAnswerSize];
        while (answer.size() < kAnswerSize && WaitFor(connection, POLLIN, deadline)) {
            const ssize_t count = recv(connection, buffer, kAnswerSize - answer.size(), 0);
            if (count <= 0) {
                break;
            }
            answer.append(buffer, static_cast<size_t>(count));
        }
    }
    close(connection);
    // Anything short of two bytes, including a refused connection or a timeout, gives an empty
    // string. Callers read that as not restored or as Refused.
    return answer.size() == kAnswerSize ? answer : std::string();
}
