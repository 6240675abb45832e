#pragma once

#include <chrono>
#include <functional>
#include <optional>
#include <string>
#include <sys/types.h>
#include <vector>

namespace qm::test {

// One of the built programs, run as its user runs it, in the test's private HOME and display;
// killed and reaped when this object goes, unless it ended before.
class ProgramProcess {
public:
    // program: its path below the programs' folder ("quillmere", "HttpRoot/Orlendis").
    explicit ProgramProcess(const std::string& program, std::vector<std::string> arguments = {});
    ~ProgramProcess();
    ProgramProcess(const ProgramProcess&) = delete;
    ProgramProcess& operator=(const ProgramProcess&) = delete;

    pid_t Pid() const { return m_pid; }
    void Signal(int signal) const;
    void Kill();
    // The wait status once the program ended within the time, else nothing.
    std::optional<int> WaitEnd(std::chrono::milliseconds limit);

private:
    pid_t m_pid = -1;
    std::optional<int> m_status;
};

// True once a visible top-level window of the process has a title matching the regular
// expression (xdotool's search).
bool HasWindowTitled(const ProgramProcess& program, const std::string& titlePattern);

// The GL driver's libraries mapped into the program (libGL, Mesa's drivers, LLVM), a line each;
// empty when there are none.
std::string MappedGlLibraries(const ProgramProcess& program);

// Asks condition again and again until it holds or limit has passed; its last answer. For what
// another program or a thread does (its windows, its files, a flag it sets), which no event of
// the test's own tells.
bool WaitFor(const std::function<bool()>& condition, std::chrono::milliseconds limit);

} // namespace qm::test
