/*
 * Lets a test rerun itself in a new user and mount namespace, where it may mount tmpfs and make
 * bind and read-only mounts without privilege. RunInPrivateMounts is the entry point. In the outer
 * run it forks; the child unshares, maps the current user to root and execs the same test binary,
 * filtered to the current test and carrying an environment marker. The outer run then reports the
 * child's result and returns true. Inside, the marker makes it return false, so the test body goes
 * on to call the mount helpers.
 */
#include "support/private_mounts.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sched.h>
#include <string>
#include <sys/mount.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

extern char** environ;

namespace qm::test {
namespace {

constexpr char kInsideVariable[] = "QM_TEST_PRIVATE_MOUNTS";

// Only calls that are safe between fork and exec.
bool WriteSmallFile(const char* path, const char* text) {
    // Writes the whole text in one call and returns false if opening failed or the write was
    // short; errno stays as the failing call left it.
    const int fd = open(path, O_WRONLY | O_CLOEXEC);
    if (fd < 0) {
        return false;
    }
    const ssize_t length = static_cast<ssize_t>(std::strlen(text));
    const bool written = write(fd, text, static_cast<size_t>(length)) == length;
    close(fd);
    return written;
}

} // namespace

bool RunInPrivateMounts() {
    // The marker is present only in the re-executed child, where the caller goes on with the test
    // body itself.
    if (std::getenv(kInsideVariable)) {
        return false;
    }
    const testing::TestInfo* test = testing::UnitTest::GetInstance()->current_test_info();
    // For suite Disk and test Full this gives "--gtest_filter=Disk.Full", so the child runs only
    // this test.
    const std::string filter =
        std::string("--gtest_filter=") + test->test_suite_name() + "." + test->name();
    // Maps id 0 inside the namespace to the caller's real id, a range one id wide: for uid 1000
    // the line is "0 1000 1".
    const std::string uidMap = "0 " + std::to_string(getuid()) + " 1";
    const std::string gidMap = "0 " + std::to_string(getgid()) + " 1";
    // All strings and pointer arrays are built before the fork, so the child only opens, writes,
    // unshares and execs.
    std::vector<std::string> environment = {std::string(kInsideVariable) + "=1"};
    for (char** variable = environ; *variable; ++variable) {
        environment.emplace_back(*variable);
    }
    std::vector<char*> envp;
    for (std::string& variable : environment) {
        envp.push_back(variable.data());
    }
    envp.push_back(nullptr);
    // /proc/self/exe names the running binary, so the child execs this same test program.
    char self[] = "/proc/self/exe";
    std::string filterArgument = filter;
    char* argv[] = {self, filterArgument.data(), nullptr};

    int report[2];
    // With O_CLOEXEC, a successful execve closes the write end, and the parent reads end of file;
    // only a failure before exec writes an errno.
    if (pipe2(report, O_CLOEXEC) != 0) {
        ADD_FAILURE() << "pipe: " << std::strerror(errno);
        return true;
    }
    const pid_t child = fork();
    if (child == 0) {
        close(report[0]);
        int failed = 0;
        // The kernel requires setgroups to be denied before an unprivileged process may write
        // gid_map, hence this order of writes.
        if (unshare(CLONE_NEWUSER | CLONE_NEWNS) != 0) {
            failed = errno;
        } else if (!WriteSmallFile("/proc/self/uid_map", uidMap.c_str()) ||
                   !WriteSmallFile("/proc/self/setgroups", "deny") ||
                   !WriteSmallFile("/proc/self/gid_map", gidMap.c_str())) {
            // A short write can leave errno at 0, so EPERM keeps the report nonzero.
            failed = errno ? errno : EPERM;
        } else {
            execve(self, argv, envp.data());
            failed = errno;
        }
        [[maybe_unused]] ssize_t told = write(report[1], &failed, sizeof failed);
        // _exit skips atexit handlers and the test framework's teardown in this forked copy of the
        // parent.
        _exit(127);
    }
    close(report[1]);
    int failed = 0;
    // A full int read means the child failed before exec; end of file means execve succeeded.
    const bool notStarted = read(report[0], &failed, sizeof failed) == sizeof failed;
    close(report[0]);
    int status = 0;
    waitpid(child, &status, 0);
    if (notStarted) {
        // GTEST_SKIP returns from the function it is in, so it sits in a void lambda, because this
        // function returns bool; it marks the outer test skipped.
        [failed] {
            GTEST_SKIP() << "no private mount namespace here: " << std::strerror(failed);
        }();
        return true;
    }
    // The exit status is that of the test binary running just this test inside the namespace.
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0)
        << "the test in its private mounts failed (its output is above)";
    return true;
}

void MountSmallDisk(const std::filesystem::path& folder, std::size_t bytes) {
    std::filesystem::create_directories(folder);
    // size caps the tmpfs at that many bytes, and mode 0700 sets the mount's root folder
    // permissions.
    const std::string options = "size=" + std::to_string(bytes) + ",mode=0700";
    ASSERT_EQ(mount("tmpfs", folder.c_str(), "tmpfs", 0, options.c_str()), 0)
        << folder << ": " << std::strerror(errno);
}

void MakeReadOnly(const std::filesystem::path& folder) {
    // The first call binds the folder onto itself, making it a mount point; only the remount that
    // follows can apply MS_RDONLY to a bind mount.
    ASSERT_EQ(mount(folder.c_str(), folder.c_str(), nullptr, MS_BIND, nullptr), 0)
        << folder << ": " << std::strerror(errno);
    ASSERT_EQ(mount(nullptr, folder.c_str(), nullptr, MS_REMOUNT | MS_BIND | MS_RDONLY, nullptr), 0)
        << folder << ": " << std::strerror(errno);
}

void BindFolder(const std::filesystem::path& folder, const std::filesystem::path& onto) {
    ASSERT_EQ(mount(folder.c_str(), onto.c_str(), nullptr, MS_BIND, nullptr), 0)
        << folder << " onto " << onto << ": " << std::strerror(errno);
}

void Unmount(const std::filesystem::path& folder) {
    // MNT_DETACH unmounts even while the folder is in use, detaching it at once.
    ASSERT_EQ(umount2(folder.c_str(), MNT_DETACH), 0) << folder << ": " << std::strerror(errno);
}

void HideFiles(std::initializer_list<std::filesystem::path> files) {
    for (const std::filesystem::path& file : files) {
        if (std::filesystem::exists(file)) {
            // Binding /dev/null over a file makes it read as empty; files that do not exist are
            // passed over.
            ASSERT_EQ(mount("/dev/null", file.c_str(), nullptr, MS_BIND, nullptr), 0)
                << file << ": " << std::strerror(errno);
        }
    }
}

void FillDisk(const std::filesystem::path& folder) {
    const int fd = open((folder / "filler").c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0600);
    ASSERT_GE(fd, 0) << std::strerror(errno);
    const std::vector<char> block(4096, 'f');
    // Whole 4096-byte blocks are written until a write fails or writes nothing, then single bytes
    // use up whatever space remains.
    while (write(fd, block.data(), block.size()) > 0) {
    }
    // The last blocks' worth, byte by byte, so that not even a small file fits.
    while (write(fd, block.data(), 1) == 1) {
    }
    close(fd);
}

} // namespace qm::test
