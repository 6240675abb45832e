/*
 * Tests RunChildProcess, which runs a program from an argument list with given input and a time
 * limit. It returns a ChildOutcome holding the output, the error text, how the program ended and
 * whether all input was written. StartDetachedProcess, its watched variant and FindProgram are
 * tested too. The tests check that arguments bypass any shell, that large input does not stall
 * output, that output is capped, that a timed-out program's children die, that only descriptors 0
 * to 2 are inherited, and that detached programs leave nothing to reap.
 */
#include "platform/child_process.h"
#include "support/program_process.h"
#include "support/temp_dir.h"

#include <chrono>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

using namespace std::chrono_literals;
using qm::ChildOutcome;
using qm::RunChildProcess;

// A zombie no longer runs; it merely waits for its new parent to reap it.
bool IsAlive(pid_t pid) {
    // The state is the third field of /proc/<pid>/stat; a failed read, as for a pid that is gone,
    // counts as not alive.
    std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
    std::string pidField, name, state;
    if (!(stat >> pidField >> name >> state)) {
        return false;
    }
    // Z is a zombie and X a dead task; any other state counts as running.
    return state != "Z" && state != "X";
}

TEST(ChildProcess, ArgumentsReachTheProgramUntouchedByAnyShell) {
    ChildOutcome outcome =
        RunChildProcess({"printf", "%s|", "a b", "$HOME", ";ls", "`id`", ""}, "", 10s);
    EXPECT_TRUE(outcome.ExitedWith(0));
    EXPECT_EQ(outcome.output, "a b|$HOME|;ls|`id`||");
}

TEST(ChildProcess, LargeInputIsFedWhileOutputIsCollected) {
    // One MiB is more than a pipe buffer holds, so input must be written while wc's output is
    // read.
    std::string input(1 << 20, 'x');
    ChildOutcome outcome = RunChildProcess({"wc", "-c"}, input, 30s);
    EXPECT_TRUE(outcome.ExitedWith(0));
    EXPECT_TRUE(outcome.inputComplete);
    EXPECT_EQ(outcome.output, "1048576\n");
}

TEST(ChildProcess, OutputBeyondTheLimitIsCutNotHeld) {
    // Three times the limit goes through cat; output past kMaxChildOutput is dropped, and cat
    // still exits 0.
    std::string input(qm::kMaxChildOutput * 3, 'y');
    ChildOutcome outcome = RunChildProcess({"cat"}, input, 30s);
    EXPECT_TRUE(outcome.ExitedWith(0));
    EXPECT_EQ(outcome.output.size(), qm::kMaxChildOutput);
}

TEST(ChildProcess, ExitStatusSignalAndErrorTextAreReported) {
    ChildOutcome failed = RunChildProcess({"sh", "-c", "echo oops >&2; exit 3"}, "", 10s);
    EXPECT_TRUE(failed.ExitedWith(3));
    EXPECT_EQ(failed.errors, "oops\n");

    // The shell kills itself, so end is Signalled and status holds the signal number rather than
    // an exit code.
    ChildOutcome killed = RunChildProcess({"sh", "-c", "kill -TERM $$"}, "", 10s);
    EXPECT_EQ(killed.end, ChildOutcome::End::Signalled);
    EXPECT_EQ(killed.status, SIGTERM);
}

TEST(ChildProcess, ProgramThatLeavesItsInputUnreadDoesNotRaiseSigpipe) {
    // true exits without reading, and writing to its closed pipe must not kill this test;
    // inputComplete reports that the input was not all taken.
    ChildOutcome outcome = RunChildProcess({"true"}, std::string(1 << 20, 'z'), 10s);
    EXPECT_TRUE(outcome.ExitedWith(0));
    EXPECT_FALSE(outcome.inputComplete);
}

TEST(ChildProcess, HungProgramAndItsChildrenAreKilledAtTheTimeOut) {
    qm::test::TempDir dir;
    std::string marker = (dir / "grandchild.pid").string();
    ChildOutcome outcome =
        RunChildProcess({"sh", "-c", "sleep 60 & echo $! > \"$0\"; wait", marker}, "", 3s);
    EXPECT_EQ(outcome.end, ChildOutcome::End::TimedOut);
    pid_t grandchild = 0;
    std::ifstream(marker) >> grandchild;
    ASSERT_GT(grandchild, 0);
    // The kill is sent before the time-out returns; the grandchild dies once it is scheduled.
    EXPECT_TRUE(qm::test::WaitFor([&] { return !IsAlive(grandchild); }, 60s));
}

TEST(ChildProcess, ChildInheritsOnlyTheStandardDescriptors) {
    int leaked = ::open("/dev/null", O_RDONLY); // deliberately without O_CLOEXEC
    ASSERT_GE(leaked, 0);
    // The descriptor opened without close-on-exec must not appear in the child's list.
    ChildOutcome outcome = RunChildProcess({"ls", "/proc/self/fd"}, "", 10s);
    ::close(leaked);
    EXPECT_TRUE(outcome.ExitedWith(0));
    // ls's own descriptor 3 is the folder it lists.
    EXPECT_EQ(outcome.output, "0\n1\n2\n3\n");
}

TEST(ChildProcess, MissingOrNonExecutableProgramIsNotStarted) {
    qm::test::TempDir dir;
    std::ofstream(dir / "plain") << "data";
    for (const std::string& program :
         {std::string("no-such-program-here"), (dir / "plain").string(), std::string()}) {
        EXPECT_EQ(RunChildProcess({program}, "", 1s).end, ChildOutcome::End::NotStarted) << program;
        EXPECT_FALSE(qm::StartDetachedProcess({program})) << program;
    }
    EXPECT_EQ(qm::FindProgram("no-such-program-here"), "");
}

TEST(ChildProcess, DetachedProgramRunsAndLeavesNoZombie) {
    qm::test::TempDir dir;
    std::filesystem::path file = dir / "touched";
    ASSERT_TRUE(qm::StartDetachedProcess({"touch", file.string()}));
    EXPECT_TRUE(qm::test::WaitFor([&] { return std::filesystem::exists(file); }, 60s));
    errno = 0;
    // ECHILD from waitpid(-1) means this process has no child left, running or unreaped.
    EXPECT_EQ(::waitpid(-1, nullptr, WNOHANG), -1);
    EXPECT_EQ(errno, ECHILD);
}

// An opener that fails at once is told; one that ends well or goes on running counts as started,
// and a program still running after the watch is left to run.
TEST(ChildProcess, AWatchedDetachedProgramThatFailsWithinTheWatchIsTold) {
    struct Case {
        std::vector<std::string> command;
        bool started;
    };
    // Exiting with 3 or dying by signal within the 1s watch counts as failure. true ends well,
    // sleep 30 outlives the watch, and the missing program never starts.
    const Case cases[] = {{{"sh", "-c", "exit 3"}, false},
                          {{"sh", "-c", "kill -TERM $$"}, false},
                          {{"true"}, true},
                          {{"sleep", "30"}, true},
                          {{"no-such-program-here"}, false}};
    for (const Case& c : cases) {
        EXPECT_EQ(qm::StartDetachedProcessWatched(c.command, 1s), c.started) << c.command[0];
    }
    errno = 0;
    // Even with sleep still running there is no child to wait for, so it was started detached.
    EXPECT_EQ(::waitpid(-1, nullptr, WNOHANG), -1);
    EXPECT_EQ(errno, ECHILD);
}

} // namespace
