/*
 * Runs external programs with fork and execve, either supervised to the end with input fed in and
 * output collected under a deadline, or detached through a middle process. Both paths look up the
 * program first and build the argument vector before fork. In the child, ExecChild moves the pipes
 * to descriptors 0 to 3, where a close-on-exec pipe on 3 reports a failed exec: an empty read in
 * the parent means exec succeeded. RunChildProcess then hands the parent's pipe ends to
 * ChildSupervisor. The supervisor polls them together with the child's pidfd until the child is
 * reaped and its pipes are drained, or kills the child's process group at the deadline.
 */
#include "platform/child_process.h"

#include "platform/sigpipe_block.h"

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <fcntl.h>
#include <poll.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>
#include <utility>

// The calling process's environment, handed unchanged to execve so that the program inherits it.
extern char** environ;

namespace qm {
namespace {

using Clock = std::chrono::steady_clock;

// Where the child keeps the pipe that reports a failed exec: above the standard descriptors.
constexpr int kExecErrorDescriptor = 3;
// Descriptors are lifted this high before they are moved to 0, 1, 2 and 3, so that no move
// overwrites a descriptor that is still to be moved.
constexpr int kFirstSpareDescriptor = 10;

// Owns one file descriptor and closes it on destruction or reassignment; a move leaves the source
// at -1, so each descriptor is closed once.
class Descriptor {
public:
    Descriptor() = default;
    explicit Descriptor(int fd) : m_fd(fd) {}
    ~Descriptor() { Close(); }
    Descriptor(Descriptor&& other) noexcept : m_fd(std::exchange(other.m_fd, -1)) {}
    Descriptor& operator=(Descriptor&& other) noexcept {
        if (this != &other) {
            Close();
            m_fd = std::exchange(other.m_fd, -1);
        }
        return *this;
    }

    int Get() const { return m_fd; }
    bool IsOpen() const { return m_fd >= 0; }
    void Close() {
        if (m_fd >= 0) {
            ::close(m_fd);
        }
        m_fd = -1;
    }

private:
    // -1 means no descriptor; IsOpen and Close both treat any negative value as closed.
    int m_fd = -1;
};

struct Pipe {
    Descriptor read;
    Descriptor write;

    bool Open() {
        int fds[2];
        // Both ends close on exec, so no pipe end leaks into a program; the copies ExecChild makes
        // with F_DUPFD and dup2 do not carry the flag, which is how descriptors 0 to 3 survive.
        if (pipe2(fds, O_CLOEXEC) != 0) {
            return false;
        }
        read = Descriptor(fds[0]);
        write = Descriptor(fds[1]);
        return true;
    }
};

// The argument vector in the form execve takes, built before fork: between fork and exec the
// child may only call async-signal-safe functions, so it must not allocate.
std::vector<char*> ExecArguments(const std::vector<std::string>& arguments) {
    std::vector<char*> pointers;
    for (const std::string& argument : arguments) {
        // The pointers borrow each string's buffer, so the argument strings must stay alive and
        // unchanged until execve.
        pointers.push_back(const_cast<char*>(argument.c_str()));
    }
    // execve expects the list to end with a null pointer.
    pointers.push_back(nullptr);
    return pointers;
}

// True for an existing regular file that the process may execute; stat follows symbolic links, so
// a link to a program counts, while a searchable directory does not.
bool IsExecutableFile(const std::string& path) {
    struct stat info;
    return ::stat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode) &&
           ::access(path.c_str(), X_OK) == 0;
}

// Runs in the forked child: only async-signal-safe calls from here on.
[[noreturn]] void ExecChild(const char* path, char* const* argv, int input, int output, int errors,
                            int execError) {
    // The index is the target descriptor: input becomes 0, output 1, errors 2 and the exec-error
    // pipe 3.
    int sources[4] = {input, output, errors, execError};
    for (int& fd : sources) {
        // Each source is first copied to 10 or above, so a source that already sits on 0 to 3
        // cannot be overwritten by an earlier dup2; for example, if output were on 0, moving input
        // to 0 would otherwise lose it.
        fd = ::fcntl(fd, F_DUPFD, kFirstSpareDescriptor);
    }
    for (int target = 0; target < 4; ++target) {
        ::dup2(sources[target], target);
    }
    ::fcntl(kExecErrorDescriptor, F_SETFD, FD_CLOEXEC);
    // Closes every descriptor above 3, including the lifted copies; if close_range fails, each
    // number up to the open-file limit (or 1024 when the limit is unknown) is closed one by one.
    if (::syscall(SYS_close_range, kExecErrorDescriptor + 1, ~0U, 0) != 0) {
        long limit = ::sysconf(_SC_OPEN_MAX);
        for (long fd = kExecErrorDescriptor + 1; fd < (limit > 0 ? limit : 1024); ++fd) {
            ::close(static_cast<int>(fd));
        }
    }

    // Ignored signals and the blocked mask survive exec; the program gets the defaults.
    struct sigaction defaults {};
    defaults.sa_handler = SIG_DFL;
    // Resets every signal's disposition; sigaction rejects SIGKILL and SIGSTOP, which keep their
    // defaults anyway.
    for (int signal = 1; signal < NSIG; ++signal) {
        ::sigaction(signal, &defaults, nullptr);
    }
    sigset_t none;
    sigemptyset(&none);
    ::sigprocmask(SIG_SETMASK, &none, nullptr);

    ::execve(path, argv, environ);
    // Reached only if execve failed. errno is saved before write can change it and is sent through
    // descriptor 3 to ExecSucceeded; _exit then ends the child without running exit handlers or
    // flushing the stdio buffers it copied from the parent.
    int error = errno;
    [[maybe_unused]] ssize_t ignored = ::write(kExecErrorDescriptor, &error, sizeof error);
    ::_exit(127);
}

// Waits until the child has either exec'd (the pipe closes empty) or reported why it could not.
bool ExecSucceeded(Descriptor& execErrorRead) {
    int error = 0;
    ssize_t got;
    do {
        // Blocks until the child writes an errno or every write end is closed; the parent must
        // close its own write end first, or the read can never return zero.
        got = ::read(execErrorRead.Get(), &error, sizeof error);
    } while (got < 0 && errno == EINTR);
    // Zero bytes means the close-on-exec end vanished at exec with nothing written; any bytes
    // read, or a read error, count as failure.
    return got == 0;
}

void KeepOutput(std::string& collected, const char* data, size_t size) {
    // Keeps at most kMaxChildOutput bytes in all and drops the rest. For example, with 65,000
    // bytes kept and 1,000 arriving, room is 536 and only those are appended; reading goes on
    // regardless, so the child does not block on a full pipe.
    size_t room = kMaxChildOutput - std::min(kMaxChildOutput, collected.size());
    collected.append(data, std::min(room, size));
}

// Reads what is there; false once the pipe is at its end (or broken).
bool DrainPipe(Descriptor& pipe, std::string& collected) {
    char buffer[4096];
    while (true) {
        // The descriptor is non-blocking, so the loop reads until EAGAIN instead of stopping after
        // one buffer.
        ssize_t got = ::read(pipe.Get(), buffer, sizeof buffer);
        if (got > 0) {
            KeepOutput(collected, buffer, static_cast<size_t>(got));
            continue;
        }
        if (got < 0 && errno == EINTR) {
            continue;
        }
        if (got < 0 && errno == EAGAIN) {
            return true;
        }
        // End of file or any other error closes the descriptor, which removes it from the poll set
        // and from Supervise's loop condition; on an already closed descriptor read fails with
        // EBADF and the call ends here too, returning false.
        pipe.Close();
        return false;
    }
}

void RecordEnd(int waitStatus, ChildOutcome& outcome) {
    // Any end other than a normal exit is recorded as a signal; waitpid is never asked about
    // stopped children, so status is either an exit code or a signal number.
    if (WIFEXITED(waitStatus)) {
        outcome.end = ChildOutcome::End::Exited;
        outcome.status = WEXITSTATUS(waitStatus);
    } else {
        outcome.end = ChildOutcome::End::Signalled;
        outcome.status = WTERMSIG(waitStatus);
    }
}

int WaitFor(pid_t pid, int options) {
    int status = 0;
    pid_t got;
    do {
        got = ::waitpid(pid, &status, options);
    } while (got < 0 && errno == EINTR);
    // Returns the raw wait status, or -1 when the wait failed or, with WNOHANG, when the child has
    // not ended yet (waitpid returned 0).
    return got == pid ? status : -1;
}

class ChildSupervisor {
public:
    ChildSupervisor(pid_t pid, Descriptor input, Descriptor output, Descriptor errors,
                    const std::string& text, Clock::time_point deadline)
        : m_pid(pid), m_input(std::move(input)), m_output(std::move(output)),
          m_errors(std::move(errors)), m_text(text), m_deadline(deadline) {
        // The process descriptor becomes readable when the child exits, so poll wakes at once; if
        // pidfd_open fails, the -1 it returns makes an unopened Descriptor and WaitOnce falls back
        // to short polls.
        m_pidfd = Descriptor(static_cast<int>(::syscall(SYS_pidfd_open, pid, 0)));
        // Non-blocking pipes let WriteInput and DrainPipe stop at EAGAIN instead of stalling a
        // loop that must also watch the deadline.
        for (Descriptor* fd : {&m_input, &m_output, &m_errors}) {
            ::fcntl(fd->Get(), F_SETFL, ::fcntl(fd->Get(), F_GETFL) | O_NONBLOCK);
        }
        // With no input the child sees end of file on stdin at once.
        if (m_text.empty()) {
            m_input.Close();
        }
    }

    ChildOutcome Supervise() {
        SigpipeBlock noSigpipe;
        // Runs until the child has been reaped and both output pipes have reached end of file, or
        // until the deadline.
        while (!m_exited || m_output.IsOpen() || m_errors.IsOpen()) {
            if (m_exited) {
                // Whatever the child wrote is in the pipes now; a descendant that keeps them
                // open must not hold us.
                DrainPipe(m_output, m_outcome.output);
                DrainPipe(m_errors, m_outcome.errors);
                break;
            }
            auto left =
                std::chrono::duration_cast<std::chrono::milliseconds>(m_deadline - Clock::now());
            // At or past the deadline the child is killed even if output is still arriving; what
            // was collected so far is returned with the outcome.
            if (left.count() <= 0) {
                return KillChild();
            }
            WaitOnce(left);
        }
        // Empty input also counts as complete, since no bytes were owed.
        m_outcome.inputComplete = m_written == m_text.size();
        return m_outcome;
    }

private:
    // Without a process descriptor the child's end is looked for this often.
    static constexpr int kExitPollMs = 10;

    // One round: polls the open pipes and the pidfd, hands each ready pipe to its handler, then
    // checks without blocking whether the child has ended.
    void WaitOnce(std::chrono::milliseconds left) {
        pollfd fds[4];
        Descriptor* owners[4];
        nfds_t count = 0;
        // Only open descriptors are watched; owners maps each poll slot back to its Descriptor,
        // because slots shift as pipes close.
        auto watch = [&](Descriptor& fd, short events) {
            if (fd.IsOpen()) {
                fds[count] = {fd.Get(), events, 0};
                owners[count++] = &fd;
            }
        };
        watch(m_input, POLLOUT);
        watch(m_output, POLLIN);
        watch(m_errors, POLLIN);
        watch(m_pidfd, POLLIN);
        // Sleeps at most a second, or less when the deadline is nearer; for example, 2,500 ms left
        // gives 1,000, and without a pidfd the wait drops to 10.
        int wait = static_cast<int>(std::min<long long>(left.count(), 1000));
        if (!m_pidfd.IsOpen()) {
            wait = std::min(wait, kExitPollMs);
        }
        // Any revents, POLLHUP or POLLERR included, sends the descriptor to its handler, whose
        // read or write then reaches end of file or fails and closes it; a ready pidfd needs no
        // handling, because the wait below follows.
        if (::poll(fds, count, wait) > 0) {
            for (nfds_t i = 0; i < count; ++i) {
                if (fds[i].revents == 0) {
                    continue;
                }
                if (owners[i] == &m_input) {
                    WriteInput();
                } else if (owners[i] == &m_output) {
                    DrainPipe(m_output, m_outcome.output);
                } else if (owners[i] == &m_errors) {
                    DrainPipe(m_errors, m_outcome.errors);
                }
            }
        }
        // Checked after every poll, whether or not poll timed out; once the child is reaped,
        // Supervise stops looping, so the pid is not waited on again.
        int status = WaitFor(m_pid, WNOHANG);
        if (status != -1) {
            RecordEnd(status, m_outcome);
            m_exited = true;
            // The child can no longer read, so writing to it ends here.
            m_input.Close();
        }
    }

    void WriteInput() {
        // Writes as much as the pipe accepts; on EAGAIN it returns with the pipe still open,
        // waiting for the next POLLOUT.
        while (m_written < m_text.size()) {
            ssize_t put =
                ::write(m_input.Get(), m_text.data() + m_written, m_text.size() - m_written);
            if (put > 0) {
                m_written += static_cast<size_t>(put);
            } else if (put < 0 && errno == EINTR) {
                continue;
            } else if (put < 0 && errno == EAGAIN) {
                return;
            } else {
                // A write error such as EPIPE, or a zero-byte write, abandons the rest of the
                // input.
                break;
            }
        }
        // Reached when all input is written or writing failed; closing gives the child end of file
        // on stdin.
        m_input.Close();
    }

    // Kills the whole process group (the negative pid) and then the child itself, in case it has
    // left that group, and reaps only the child.
    ChildOutcome KillChild() {
        ::kill(-m_pid, SIGKILL);
        ::kill(m_pid, SIGKILL);
        WaitFor(m_pid, 0);
        m_outcome.end = ChildOutcome::End::TimedOut;
        // A time-out reports status 0, whatever signal actually ended the child.
        m_outcome.status = 0;
        m_outcome.inputComplete = m_written == m_text.size();
        return m_outcome;
    }

    pid_t m_pid;
    Descriptor m_input;
    Descriptor m_output;
    Descriptor m_errors;
    Descriptor m_pidfd;
    // Refers to the caller's input string, which must outlive Supervise; RunChildProcess keeps it
    // alive by supervising within its own call.
    const std::string& m_text;
    size_t m_written = 0;
    Clock::time_point m_deadline;
    // Set once the child has been reaped; the next loop pass drains the pipes one last time and
    // stops.
    bool m_exited = false;
    ChildOutcome m_outcome;
};

} // namespace

std::string FindProgram(const std::string& name) {
    if (name.empty()) {
        return {};
    }
    // A name holding a slash is taken as a path, absolute or relative to the working directory,
    // and is not searched.
    if (name.find('/') != std::string::npos) {
        return IsExecutableFile(name) ? name : std::string();
    }
    const char* path = std::getenv("PATH");
    // An unset PATH falls back to a fixed list; a PATH that is set but empty is one empty entry,
    // the current directory.
    std::string folders = path ? path : "/usr/local/bin:/usr/bin:/bin";
    size_t start = 0;
    // The <= lets a trailing colon yield a final empty entry: for example, "/bin:" tries /bin and
    // then ".", and start passes the end only after the last entry.
    while (start <= folders.size()) {
        size_t end = folders.find(':', start);
        if (end == std::string::npos) {
            end = folders.size();
        }
        std::string folder = folders.substr(start, end - start);
        // An empty entry means the current directory.
        std::string candidate = (folder.empty() ? std::string(".") : folder) + "/" + name;
        if (IsExecutableFile(candidate)) {
            return candidate;
        }
        start = end + 1;
    }
    return {};
}

ChildOutcome RunChildProcess(const std::vector<std::string>& arguments, const std::string& input,
                             std::chrono::milliseconds timeout) {
    ChildOutcome outcome;
    std::string path = arguments.empty() ? std::string() : FindProgram(arguments[0]);
    Pipe in, out, err, execError;
    // Any failure before fork returns NotStarted with no output; the pipes already opened are
    // closed by their destructors.
    if (path.empty() || !in.Open() || !out.Open() || !err.Open() || !execError.Open()) {
        return outcome;
    }
    // The pointers point into arguments, which outlives the fork and the exec.
    std::vector<char*> argv = ExecArguments(arguments);
    // The deadline is taken before fork, so the time-out also covers start-up.
    Clock::time_point deadline = Clock::now() + timeout;

    pid_t pid = ::fork();
    if (pid < 0) {
        return outcome;
    }
    if (pid == 0) {
        // A process group of its own, so that a time-out also ends what the child started.
        ::setpgid(0, 0);
        ExecChild(path.c_str(), argv.data(), in.read.Get(), out.write.Get(), err.write.Get(),
                  execError.write.Get());
    }
    ::setpgid(pid, pid);
    // With the group set from both sides, whichever process ran first, the parent closes the
    // child's ends, so that end of file on each pipe depends on the child alone.
    in.read.Close();
    out.write.Close();
    err.write.Close();
    execError.write.Close();
    // A failed exec leaves a child that has already exited with 127; reaping it keeps it from
    // staying a zombie, and the outcome stays NotStarted.
    if (!ExecSucceeded(execError.read)) {
        WaitFor(pid, 0);
        return outcome;
    }
    // The parent's ends move into the supervisor, whose Descriptors close them when it is
    // destroyed.
    ChildSupervisor supervisor(pid, std::move(in.write), std::move(out.read), std::move(err.read),
                               input, deadline);
    return supervisor.Supervise();
}

bool StartDetachedProcess(const std::vector<std::string>& arguments) {
    // A zero watch makes the middle process exit at once, so only a failed exec is reported as
    // false.
    return StartDetachedProcessWatched(arguments, std::chrono::milliseconds(0));
}

bool StartDetachedProcessWatched(const std::vector<std::string>& arguments,
                                 std::chrono::milliseconds watch) {
    std::string path = arguments.empty() ? std::string() : FindProgram(arguments[0]);
    Pipe execError;
    // One descriptor on /dev/null becomes the program's stdin, stdout and stderr; close-on-exec
    // keeps the original out of the program, while the copies ExecChild makes stay open.
    Descriptor null(::open("/dev/null", O_RDWR | O_CLOEXEC));
    if (path.empty() || !null.IsOpen() || !execError.Open()) {
        return false;
    }
    std::vector<char*> argv = ExecArguments(arguments);

    // The middle process ends once the watch is over, so a program still running is left to
    // init, which reaps it; one that ended meanwhile the middle reaps, telling how it ended.
    constexpr int kProgramFailed = 2;
    // The interval at which the middle process checks on the program. The watch is rounded up to
    // whole steps: 50 ms gives checks at 0, 20 and 40 ms, and the middle exits after about 60 ms.
    constexpr auto kWatchStep = std::chrono::milliseconds(20);
    pid_t middle = ::fork();
    if (middle < 0) {
        return false;
    }
    if (middle == 0) {
        ::setsid();
        // The program is a grandchild in the new session; once the middle exits, the program is
        // reparented away from this process.
        pid_t program = ::fork();
        if (program == 0) {
            ExecChild(path.c_str(), argv.data(), null.Get(), null.Get(), null.Get(),
                      execError.write.Get());
        }
        // Status 1 for a failed second fork, 2 for a program that failed during the watch; the
        // parent treats any non-zero status as failure.
        if (program < 0) {
            ::_exit(1);
        }
        for (auto waited = std::chrono::milliseconds(0); waited < watch; waited += kWatchStep) {
            int status = 0;
            // Exit status 0 within the watch counts as success; exit 1 or death by a signal gives
            // status 2.
            if (::waitpid(program, &status, WNOHANG) == program) {
                const bool failed = !WIFEXITED(status) || WEXITSTATUS(status) != 0;
                ::_exit(failed ? kProgramFailed : 0);
            }
            ::usleep(static_cast<useconds_t>(
                std::chrono::duration_cast<std::chrono::microseconds>(kWatchStep).count()));
        }
        ::_exit(0);
    }
    // The parent must close its copy of the write end; otherwise the read below could never see
    // end of file.
    execError.write.Close();
    // Waiting for the middle first also means its copy of the write end is gone before the read,
    // so the read returns as soon as the program has exec'd or failed.
    int middleStatus = WaitFor(middle, 0);
    // A middle process that was signalled, or that exited with 1 or 2, counts as not started.
    bool forked = middleStatus != -1 && WIFEXITED(middleStatus) && WEXITSTATUS(middleStatus) == 0;
    return forked && ExecSucceeded(execError.read);
}

} // namespace qm
