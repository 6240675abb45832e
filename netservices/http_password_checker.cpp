/*
 * Runs password checks on one worker thread so that hashing never blocks the caller. Check queues
 * a job for an address and puts the address in one of two turn queues. Run serves addresses in
 * turn, the ordinary queue before the queue of addresses that gave a wrong password within
 * kGuessingMemory; it verifies outside the lock and hands each result to the deliver function. All
 * queue and guessing state is guarded by m_mutex.
 */
#include "netservices/http_password_checker.h"

#include "netservices/http_password.h"

#include <algorithm>

CHttpPasswordChecker::CHttpPasswordChecker(Deliver deliver, size_t maxWaiting)
    : m_deliver(std::move(deliver)), m_maxWaiting(maxWaiting),
      m_thread(&CHttpPasswordChecker::Run, this) {}

// Waiting jobs are discarded and their done callbacks never run. A check the worker has already
// taken still finishes and is delivered before join returns.
CHttpPasswordChecker::~CHttpPasswordChecker() {
    {
        std::lock_guard lock(m_mutex);
        m_stopping = true;
        m_jobs.clear();
        m_turns.clear();
        m_guessingTurns.clear();
        m_waiting = 0;
    }
    m_wake.notify_one();
    m_thread.join();
}

bool CHttpPasswordChecker::IsGuessing(const std::string& address, Clock::time_point now) {
    auto wrong = m_lastWrong.find(address);
    if (wrong == m_lastWrong.end()) {
        return false;
    }
    // A wrong password is forgotten only when the address is asked about after kGuessingMemory has
    // passed.
    if (now - wrong->second < kGuessingMemory) {
        return true;
    }
    m_lastWrong.erase(wrong);
    return false;
}

std::deque<std::string>& CHttpPasswordChecker::TurnsFor(const std::string& address,
                                                        Clock::time_point now) {
    return IsGuessing(address, now) ? m_guessingTurns : m_turns;
}

void CHttpPasswordChecker::RememberResult(const std::string& address, bool verified) {
    if (verified) {
        m_lastWrong.erase(address);
        return;
    }
    if (m_lastWrong.size() >= kMaxGuessingAddresses && !m_lastWrong.contains(address)) {
        m_lastWrong.erase(
            std::min_element(m_lastWrong.begin(), m_lastWrong.end(),
                             [](const auto& a, const auto& b) { return a.second < b.second; }));
    }
    m_lastWrong[address] = Clock::now();
    // A check it had asked for meanwhile waits now behind those of the others.
    auto waiting = std::find(m_turns.begin(), m_turns.end(), address);
    if (waiting != m_turns.end()) {
        m_turns.erase(waiting);
        m_guessingTurns.push_back(address);
    }
}

// Makes room by failing, with TurnedAway, the newest job of the guessing address queued last. Its
// done callback goes to m_deliver while m_mutex is held.
bool CHttpPasswordChecker::TurnAwayNewestGuess() {
    if (m_guessingTurns.empty()) {
        return false;
    }
    const std::string address = m_guessingTurns.back();
    std::deque<Job>& jobs = m_jobs.at(address);
    m_deliver([done = std::move(jobs.back().done)] { done(Result::TurnedAway); });
    jobs.pop_back();
    --m_waiting;
    if (jobs.empty()) {
        m_jobs.erase(address);
        m_guessingTurns.pop_back();
    }
    return true;
}

bool CHttpPasswordChecker::Check(const std::string& address, std::string passwordHash,
                                 std::string password, Done done) {
    {
        std::lock_guard lock(m_mutex);
        auto waiting = m_jobs.find(address);
        if (waiting != m_jobs.end() && waiting->second.size() >= kMaxWaitingPerAddress) {
            return false;
        }
        const Clock::time_point now = Clock::now();
        // When every place is taken, a guessing address is refused outright. Any other address
        // takes the place of a waiting guess, and is refused only when no guess waits.
        if (m_waiting >= m_maxWaiting && (IsGuessing(address, now) || !TurnAwayNewestGuess())) {
            return false;
        }
        waiting = m_jobs.find(address); // the check turned away may have been its last
        if (waiting == m_jobs.end()) {
            waiting = m_jobs.emplace(address, std::deque<Job>()).first;
            // An address enters a turn queue only with its first waiting job, so it holds one
            // entry across both queues for as long as it has jobs.
            TurnsFor(address, now).push_back(address);
        }
        waiting->second.push_back({std::move(passwordHash), std::move(password), std::move(done)});
        ++m_waiting;
    }
    m_wake.notify_one();
    return true;
}

void CHttpPasswordChecker::Run() {
    for (;;) {
        Job job;
        std::string address;
        {
            std::unique_lock lock(m_mutex);
            m_wake.wait(lock, [this] {
                return m_stopping || !m_turns.empty() || !m_guessingTurns.empty();
            });
            if (m_stopping) {
                return;
            }
            // Ordinary addresses are served first. An address with more jobs goes back to the end
            // of its queue, so one client cannot hold the worker for several checks in a row.
            std::deque<std::string>& turns = m_turns.empty() ? m_guessingTurns : m_turns;
            address = std::move(turns.front());
            turns.pop_front();
            std::deque<Job>& jobs = m_jobs.at(address);
            job = std::move(jobs.front());
            jobs.pop_front();
            --m_waiting;
            if (jobs.empty()) {
                m_jobs.erase(address);
            } else {
                TurnsFor(address, Clock::now()).push_back(address);
            }
        }
        // The hash runs without the lock, so Check can queue or turn away jobs in the meantime.
        const bool verified = VerifyHttpPassword(job.passwordHash, job.password);
        {
            std::lock_guard lock(m_mutex);
            RememberResult(address, verified);
        }
        m_deliver([done = std::move(job.done), verified] {
            done(verified ? Result::Verified : Result::Wrong);
        });
    }
}
