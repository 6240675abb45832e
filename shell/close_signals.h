#pragma once

#include <functional>
#include <thread>

// SIGINT and SIGTERM end the program as its Exit command does. The signals are blocked in
// every thread (call BlockCloseSignals in main, before any thread starts) and taken by one
// watching thread, which hands them to the program's own code.
void BlockCloseSignals();

class CCloseSignalWatcher {
public:
    CCloseSignalWatcher() = default;
    ~CCloseSignalWatcher();
    CCloseSignalWatcher(const CCloseSignalWatcher&) = delete;
    CCloseSignalWatcher& operator=(const CCloseSignalWatcher&) = delete;

    // onSignal runs on the watching thread for each signal; false when watching cannot start.
    bool Start(std::function<void()> onSignal);

private:
    int m_signalFd = -1;
    int m_stopPipe[2] = {-1, -1};
    std::thread m_thread;
};
