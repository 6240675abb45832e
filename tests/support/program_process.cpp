/*
 * Starts one of the built programs with fork and execv, then follows its end through waitpid.
 * WaitEnd polls without blocking and keeps the first wait status it gets. The destructor checks
 * that status and kills and reaps a program that has not been reaped yet. The free functions look
 * at a running program from outside: its windows through xdotool, its mapped GL libraries through
 * /proc, and any condition by polling.
 */
#include "support/program_process.h"

#include "platform/child_process.h"
#include "platform/string_table.h"

#include <csignal>
#include <fstream>
#include <set>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

namespace qm::test {

ProgramProcess::ProgramProcess(const std::string& program, std::vector<std::string> arguments) {
    // The program's full path goes first, as argv[0], which execv also takes as the file to run.
    arguments.insert(arguments.begin(), qm::ProgramFolder() + program);
    m_pid = fork();
    if (m_pid == 0) {
        std::vector<char*> argv;
        for (std::string& argument : arguments) {
            argv.push_back(argument.data());
        }
        argv.push_back(nullptr);
        execv(argv[0], argv.data());
        // This is reached only when execv failed. _exit ends the forked copy without running the
        // test process's exit handlers or destructors.
        _exit(127);
    }
}

ProgramProcess::~ProgramProcess() {
    if (!m_status) {
        Kill();
    }
}

void ProgramProcess::Signal(int signal) const {
    kill(m_pid, signal);
}

void ProgramProcess::Kill() {
    Signal(SIGKILL);
    waitpid(m_pid, nullptr, 0);
    // -1 marks the program as ended, so WaitEnd returns at once and the destructor does not kill
    // it again.
    m_status = -1;
}

std::optional<int> ProgramProcess::WaitEnd(std::chrono::milliseconds limit) {
    const auto deadline = std::chrono::steady_clock::now() + limit;
    while (!m_status && std::chrono::steady_clock::now() < deadline) {
        int status = 0;
        // With WNOHANG, waitpid returns 0 while the program still runs; only a return of its pid
        // carries a status.
        if (waitpid(m_pid, &status, WNOHANG) == m_pid) {
            m_status = status;
        } else {
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
    }
    return m_status;
}

bool HasWindowTitled(const ProgramProcess& program, const std::string& titlePattern) {
    // Only this program's windows count: other tests may show windows on the same display.
    // Without --all, xdotool takes a window that meets any one of the conditions.
    return !qm::RunChildProcess({"xdotool", "search", "--all", "--onlyvisible", "--pid",
                                 std::to_string(program.Pid()), "--name", titlePattern},
                                "", std::chrono::seconds(30))
                .output.empty();
}

std::string MappedGlLibraries(const ProgramProcess& program) {
    std::set<std::string> libraries;
    std::ifstream maps("/proc/" + std::to_string(program.Pid()) + "/maps");
    for (std::string line; std::getline(maps, line);) {
        const std::size_t slash = line.rfind('/');
        if (slash == std::string::npos) {
            continue;
        }
        const std::string name = line.substr(slash + 1);
        for (const char* driver : {"libGL", "libEGL", "_dri.so", "libgallium", "libLLVM"}) {
            if (name.find(driver) != std::string::npos) {
                // A set lists a library mapped in several regions only once, and gives the names
                // sorted.
                libraries.insert(name);
            }
        }
    }
    std::string lines;
    for (const std::string& name : libraries) {
        lines += name + "\n";
    }
    return lines;
}

bool WaitFor(const std::function<bool()>& condition, std::chrono::milliseconds limit) {
    const auto deadline = std::chrono::steady_clock::now() + limit;
    while (std::chrono::steady_clock::now() < deadline) {
        if (condition()) {
            return true;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    // One last ask after the deadline, so a condition that came true during the final sleep still
    // counts.
    return condition();
}

} // namespace qm::test
