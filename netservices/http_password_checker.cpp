#include "netservices/http_password_checker.h"

#include "netservices/http_password.h"

CHttpPasswordChecker::CHttpPasswordChecker(Deliver deliver)
    : m_deliver(std::move(deliver)), m_thread(&CHttpPasswordChecker::Run, this) {}

CHttpPasswordChecker::~CHttpPasswordChecker() {
    {
        std::lock_guard lock(m_mutex);
        m_stopping = true;
        m_jobs.clear();
    }
    m_wake.notify_one();
    m_thread.join();
}

void CHttpPasswordChecker::Check(std::string passwordHash, std::string password, Done done) {
    {
        std::lock_guard lock(m_mutex);
        m_jobs.push_back({std::move(passwordHash), std::move(password), std::move(done)});
    }
    m_wake.notify_one();
}

void CHttpPasswordChecker::Run() {
    for (;;) {
        Job job;
        {
            std::unique_lock lock(m_mutex);
            m_wake.wait(lock, [this] { return m_stopping || !m_jobs.empty(); });
            if (m_stopping) {
                return;
            }
            job = std::move(m_jobs.front());
            m_jobs.pop_front();
        }
        bool verified = VerifyHttpPassword(job.passwordHash, job.password);
        m_deliver([done = std::move(job.done), verified] { done(verified); });
    }
}
