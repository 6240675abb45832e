#pragma once

#include <condition_variable>
#include <cstddef>
#include <deque>
#include <functional>
#include <map>
#include <mutex>
#include <string>
#include <thread>

// Compares web passwords with the stored hash on a worker thread of its own, one at a time, so
// that the thread serving the web pages (and every camera's frames) never spends the tens of
// milliseconds a hash costs. The addresses waiting take turns: one that floods the server with
// guesses waits behind its own, and a check from any other address comes after at most one
// check of each address waiting.
class CHttpPasswordChecker {
public:
    // Checks one address may have waiting; more are turned away until one was made.
    static constexpr size_t kMaxWaitingPerAddress = 1;
    // Addresses with a check waiting at most: a last bound on memory and delay, far above what
    // the per-address limits let through from a few addresses.
    static constexpr size_t kMaxWaitingAddresses = 128;

    // Runs a task on the thread that owns the checker; callable from any thread.
    using Deliver = std::function<void(std::function<void()> task)>;
    using Done = std::function<void(bool verified)>;

    explicit CHttpPasswordChecker(Deliver deliver);
    // Waits for the check under way; checks not started are dropped and their results never
    // come. Results already handed to deliver still run unless the owner drops them.
    ~CHttpPasswordChecker();
    CHttpPasswordChecker(const CHttpPasswordChecker&) = delete;
    CHttpPasswordChecker& operator=(const CHttpPasswordChecker&) = delete;

    // done(verified) runs through deliver once the password was compared with the hash. False
    // when the check was turned away (too many waiting); done then never runs.
    bool Check(const std::string& address, std::string passwordHash, std::string password,
               Done done);

private:
    struct Job {
        std::string passwordHash;
        std::string password;
        Done done;
    };

    void Run();

    Deliver m_deliver;
    std::mutex m_mutex;
    std::condition_variable m_wake;
    std::map<std::string, std::deque<Job>> m_jobs; // by address
    std::deque<std::string> m_turns;               // addresses with jobs, next first
    bool m_stopping = false;
    std::thread m_thread;
};
