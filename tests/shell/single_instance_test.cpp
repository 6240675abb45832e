/*
 * Exercises CSingleInstance, where the first process to call BecomeFirst on a folder answers
 * requests on a socket named "socket" inside it. Later starts send requests with AskFirstToRestore
 * or AskFirstToOpen, each given a timeout. SendRaw talks to that socket directly, to show that
 * only a complete, well-formed request reaches the first's callbacks. Other tests set up a killed
 * first, a first that never answers, and a folder others may enter, to show none of these can
 * block or take in a later start.
 */
#include "shell/single_instance.h"
#include "support/program_process.h"
#include "support/temp_dir.h"

#include <atomic>
#include <gtest/gtest.h>
#include <mutex>
#include <string>
#include <sys/socket.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace {

// A raw client that sends bytes and reads what comes back until the peer closes.
std::string SendRaw(const std::filesystem::path& folder, const std::string& bytes) {
    const int fd = socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    const std::string path = (folder / "socket").string();
    // The path is copied without a terminator; the zero-initialised address supplies it.
    std::copy(path.begin(), path.end(), address.sun_path);
    std::string answer;
    // If connect fails, nothing is sent and the empty answer is returned.
    if (connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0) {
        // MSG_NOSIGNAL keeps a write to a closed peer from raising SIGPIPE in the test process.
        send(fd, bytes.data(), bytes.size(), MSG_NOSIGNAL);
        // Closing the write side marks the end of the request, which lets the first tell a
        // complete request from a cut one. The loop then reads until the first closes.
        shutdown(fd, SHUT_WR);
        char buffer[16];
        ssize_t count;
        while ((count = recv(fd, buffer, sizeof buffer, 0)) > 0) {
            answer.append(buffer, static_cast<size_t>(count));
        }
    }
    close(fd);
    return answer;
}

TEST(SingleInstance, ALaterStartAsksTheFirstWhichRestoresOnlyWhenAway) {
    qm::test::TempDir dir;
    const auto folder = dir / "instance";
    std::atomic<bool> away{false};
    std::atomic<int> requests{0};
    CSingleInstance first(folder);
    // The callback counts each restore request and returns away, which decides whether the asker
    // hears that the first restored.
    ASSERT_TRUE(first.BecomeFirst([&] {
        ++requests;
        return away.load();
    }));

    CSingleInstance second(folder);
    // The folder already has a first, so a second BecomeFirst fails and its callback is never
    // used.
    EXPECT_FALSE(second.BecomeFirst([] { return true; }));
    EXPECT_FALSE(CSingleInstance::AskFirstToRestore(folder, 5000)) << "a visible first stays";
    away = true;
    EXPECT_TRUE(CSingleInstance::AskFirstToRestore(folder, 5000));
    // Two requests reached the callback: the one answered false and the one answered true.
    EXPECT_EQ(requests.load(), 2);

    // Junk and a request with no line end get an empty reply and never reach the callback, so the
    // count stays at 2.
    EXPECT_EQ(SendRaw(folder, "GET / HTTP/1.0\r\n\r\n"), "") << "junk gets no answer";
    EXPECT_EQ(SendRaw(folder, "restore"), "") << "a cut request is junk too";
    EXPECT_EQ(requests.load(), 2);
    EXPECT_TRUE(CSingleInstance::AskFirstToRestore(folder, 5000)) << "and the first still hears";
}

// A camera file named at a later start goes to the first whether it is away or not; only an
// absolute path on one line is a request. The first takes it, refuses it, or says it is closing
// and the later start should ask again; each answer reaches the later start as it was given.
TEST(SingleInstance, ALaterStartHandsItsCameraFileToTheFirst) {
    using Answer = CSingleInstance::OpenAnswer;
    qm::test::TempDir dir;
    const auto folder = dir / "instance";
    std::vector<std::string> asked;
    // Atomic because the callback reads it when a request arrives while the test thread changes it
    // between requests.
    std::atomic<Answer> answer{Answer::Taken};
    std::mutex mutex;
    CSingleInstance first(folder);
    ASSERT_TRUE(first.BecomeFirst([] { return false; },
                                  [&](const std::string& file) {
                                      std::lock_guard lock(mutex);
                                      asked.push_back(file);
                                      return answer.load();
                                  }));

    // Each answer is checked twice, once through AskFirstToOpen and once as the raw reply: Taken
    // is "1\n", Refused "0\n", Closing "2\n".
    for (const auto& [given, raw] :
         {std::pair{Answer::Taken, "1\n"}, std::pair{Answer::Refused, "0\n"},
          std::pair{Answer::Closing, "2\n"}}) {
        answer = given;
        EXPECT_EQ(CSingleInstance::AskFirstToOpen(folder, "/cams/Cam 3.qlm", 5000), given);
        EXPECT_EQ(SendRaw(folder, "open /cams/Cam 3.qlm\n"), raw);
    }
    answer = Answer::Taken;
    // A relative path and a path with a line break are answered Refused and never reach the
    // callback.
    EXPECT_EQ(CSingleInstance::AskFirstToOpen(folder, "Cam3.qlm", 5000), Answer::Refused)
        << "relative";
    EXPECT_EQ(CSingleInstance::AskFirstToOpen(folder, "/cams/a\nrestore", 5000), Answer::Refused);
    EXPECT_EQ(SendRaw(folder, "open relative.qlm\n"), "0\n");
    // A cut request, two requests on one connection, and an overlong one get no reply at all.
    EXPECT_EQ(SendRaw(folder, "open /cams/a.qlm"), "") << "a cut request is junk";
    EXPECT_EQ(SendRaw(folder, "open /cams/a.qlm\nopen /cams/b.qlm\n"), "") << "one at a time";
    EXPECT_EQ(SendRaw(folder, "open " + std::string(5000, 'x') + "\n"), "") << "too long";
    // The callback appends to asked under this mutex, so the test locks it too before reading.
    std::lock_guard lock(mutex);
    // Six calls reached the callback, three through AskFirstToOpen and three raw, all with the
    // same path; none of the rejected requests did.
    EXPECT_EQ(asked, std::vector<std::string>(6, "/cams/Cam 3.qlm"));
}

TEST(SingleInstance, AKilledFirstNeverBlocksAStart) {
    qm::test::TempDir dir;
    const auto folder = dir / "instance";
    const pid_t child = fork();
    // The child becomes first, then sleeps in pause until killed, which leaves its socket file
    // behind.
    if (child == 0) {
        CSingleInstance first(folder);
        first.BecomeFirst([] { return false; });
        pause();
        _exit(0);
    }
    // Waiting for the socket makes sure the kill comes after the child has become first.
    EXPECT_TRUE(qm::test::WaitFor([&] { return std::filesystem::exists(folder / "socket"); },
                                  std::chrono::seconds(60)));
    kill(child, SIGKILL);
    waitpid(child, nullptr, 0);

    // The leftover socket has no listener, so asking fails, yet a new start can still become first
    // at 454.
    EXPECT_FALSE(CSingleInstance::AskFirstToRestore(folder, 5000));
    CSingleInstance next(folder);
    EXPECT_TRUE(next.BecomeFirst([] { return true; }));
    EXPECT_TRUE(CSingleInstance::AskFirstToRestore(folder, 5000));
}

// A first that hangs (stopped, or busy in a modal loop) takes the connection into its backlog and
// never answers.
TEST(SingleInstance, AFirstThatNeverAnswersCannotHoldUpALaterStart) {
    qm::test::TempDir dir;
    const auto folder = dir / "instance";
    std::filesystem::create_directory(folder);
    // Owner-only permissions, so the folder is not the kind the last test shows being refused.
    std::filesystem::permissions(folder, std::filesystem::perms::owner_all);
    const int listener = socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    const std::string path = (folder / "socket").string();
    std::copy(path.begin(), path.end(), address.sun_path);
    // This listener binds and listens but never accepts, so connections wait in its backlog and
    // get no reply.
    ASSERT_EQ(bind(listener, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
    ASSERT_EQ(listen(listener, 4), 0);

    // Both asks give up after the short timeout, reporting no restore and Refused.
    EXPECT_FALSE(CSingleInstance::AskFirstToRestore(folder, 200));
    EXPECT_EQ(CSingleInstance::AskFirstToOpen(folder, "/cams/a.qlm", 200),
              CSingleInstance::OpenAnswer::Refused);
    close(listener);
}

TEST(SingleInstance, AFolderOthersMayEnterIsNotUsed) {
    qm::test::TempDir dir;
    const auto folder = dir / "instance";
    std::filesystem::create_directory(folder);
    // perms::all lets group and others read, write and enter the folder, and BecomeFirst refuses
    // to become first there.
    std::filesystem::permissions(folder, std::filesystem::perms::all);
    CSingleInstance first(folder);
    EXPECT_FALSE(first.BecomeFirst([] { return true; }));
}

} // namespace
