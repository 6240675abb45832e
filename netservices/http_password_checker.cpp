#include "netservices/http_password_checker.h"

#include "netservices/http_password.h"

CHttpPasswordChecker::CHttpPasswordChecker(Deliver deliver)
    : m_deliver(std::move(deliver)), m_thread(&CHttpPasswordChecker::Run, this) {}

CHttpPasswordChecker::~CHttpPasswordChecker() {
    {
        std::lock_guard lock(m_mutex);
        m_stopping = true;
        m_jobs.clear();
        m_turns.clear();
    }
    m_wake.notify_one();
    m_thread.join();
}

bool CHttpPasswordChecker::Check(const std::string& address, std::string passwordHash,
                                 std::string password, Done done) {
    {
        std::lock_guard lock(m_mutex);
        auto waiting = m_jobs.find(address);
        if (waiting == m_jobs.end()) {
            if (m_jobs.size() >= kMaxWaitingAddresses) {
                return false;
            }
            waiting = m_jobs.emplace(address, std::deque<Job>()).first;
            m_turns.push_back(address);
        } else if (waiting->second.size() >= kMaxWaitingPerAddress) {
            return false;
        }
        waiting->second.push_back({std::move(passwordHash), std::move(password), std::move(done)});
    }
    m_wake.notify_one();
    return true;
}

void CHttpPasswordChecker::Run() {
    for (;;) {
        Job job;
        {
            std::unique_lock lock(m_mutex);
            m_wake.wait(lock, [this] { return m_stopping || !m_turns.empty(); });
            if (m_stopping) {
                return;
            }
            const std::string address = std::move(m_turns.front());
            m_turns.pop_front();
            std::deque<Job>& jobs = m_jobs.at(address);
            job = std::move(jobs.front());
            jobs.pop_front();
            if (jobs.empty()) {
                m_jobs.erase(address);
            } else {
                m_turns.push_back(address);
            }
        }
        bool verified = VerifyHttpPassword(job.passwordHash, job.password);
        m_deliver([done = std::move(job.done), verified] { done(verified); });
    }
}
