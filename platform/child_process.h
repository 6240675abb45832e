#pragma once

#include <chrono>
#include <string>
#include <vector>

namespace qm {

// How a program started by RunChildProcess ended.
struct ChildOutcome {
    enum class End { NotStarted, Exited, Signalled, TimedOut };
    End end = End::NotStarted;
    int status = 0;             // the exit status, or the number of the signal that ended it
    bool inputComplete = false; // every byte of the input was written before the pipe closed
    std::string output;         // its standard output, cut at kMaxChildOutput bytes
    std::string errors;         // its standard error, likewise

    bool ExitedWith(int code) const { return end == End::Exited && status == code; }
};

constexpr size_t kMaxChildOutput = 64 * 1024;

// Runs a program and waits for it. arguments[0] names the program: a path, or a name searched
// on PATH. No shell sees the arguments and the child inherits no descriptor but its three
// standard ones: stdin is fed input and then closed, stdout and stderr are collected. Once
// timeout has passed the child and everything in its process group are killed and reaped.
ChildOutcome RunChildProcess(const std::vector<std::string>& arguments, const std::string& input,
                             std::chrono::milliseconds timeout);

// Starts a program without waiting for it; it runs in a session of its own with its standard
// descriptors on /dev/null and is reaped by the system, never left a zombie here. False when it
// could not be started (no such program, exec refused).
bool StartDetachedProcess(const std::vector<std::string>& arguments);

// As StartDetachedProcess, then watches the program for at most watch: false also when it
// ended within that time with a failure (a non-zero status or a signal), as a desktop opener
// that finds no program for a file does. One still running then is left to run.
bool StartDetachedProcessWatched(const std::vector<std::string>& arguments,
                                 std::chrono::milliseconds watch);

// The path under which a program would be started: a name holding '/' as given, any other the
// first executable file of that name on PATH. Empty when there is none.
std::string FindProgram(const std::string& name);

} // namespace qm
