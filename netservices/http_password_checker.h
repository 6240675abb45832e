#pragma once

#include <chrono>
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
// check of each address waiting. An address whose password was wrong lately comes after every
// other: a flood of guesses from many addresses does not keep the right password waiting.
class CHttpPasswordChecker {
public:
    // Checks one address may have waiting; more are turned away until one was made.
    static constexpr size_t kMaxWaitingPerAddress = 1;
    // Checks waiting at most, unless the owner allows fewer: a last bound on memory and delay,
    // far above what the per-address limits let through from a few addresses.
    static constexpr size_t kMaxWaitingAddresses = 128;
    // How long an address counts as guessing after a wrong password, and how many such
    // addresses are remembered at most (those wrong longest ago are forgotten first).
    static constexpr std::chrono::minutes kGuessingMemory{10};
    static constexpr size_t kMaxGuessingAddresses = 1024;

    // Runs a task on the thread that owns the checker; callable from any thread.
    using Deliver = std::function<void(std::function<void()> task)>;
    // TurnedAway: the password was not compared, a check from an address that was not guessing
    // took its place.
    enum class Result { Verified, Wrong, TurnedAway };
    using Done = std::function<void(Result result)>;

    // maxWaiting: checks waiting at most, all addresses together.
    explicit CHttpPasswordChecker(Deliver deliver, size_t maxWaiting = kMaxWaitingAddresses);
    // Waits for the check under way; checks not started are dropped and their results never
    // come. Results already handed to deliver still run unless the owner drops them.
    ~CHttpPasswordChecker();
    CHttpPasswordChecker(const CHttpPasswordChecker&) = delete;
    CHttpPasswordChecker& operator=(const CHttpPasswordChecker&) = delete;

    // done(result) runs through deliver once the password was compared with the hash, or once
    // the check gave up its place. False when the check was turned away at once (too many
    // waiting); done then never runs. When as many wait as may, a check from an address that
    // was not guessing takes the place of the newest check from one that was.
    bool Check(const std::string& address, std::string passwordHash, std::string password,
               Done done);

private:
    using Clock = std::chrono::steady_clock;
    struct Job {
        std::string passwordHash;
        std::string password;
        Done done;
    };

    void Run();
    // Called with the mutex held.
    bool IsGuessing(const std::string& address, Clock::time_point now);
    void RememberResult(const std::string& address, bool verified);
    std::deque<std::string>& TurnsFor(const std::string& address, Clock::time_point now);
    bool TurnAwayNewestGuess();

    Deliver m_deliver;
    size_t m_maxWaiting;
    std::mutex m_mutex;
    std::condition_variable m_wake;
    std::map<std::string, std::deque<Job>> m_jobs; // by address
    size_t m_waiting = 0;
    // Addresses with jobs, next first: those not guessing before those that are.
    std::deque<std::string> m_turns;
    std::deque<std::string> m_guessingTurns;
    std::map<std::string, Clock::time_point> m_lastWrong; // by address
    bool m_stopping = false;
    std::thread m_thread;
};
