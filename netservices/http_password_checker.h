#pragma once

#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <string>
#include <thread>

// Compares web passwords with the stored hash on a worker thread of its own, one at a time in
// the order asked, so that the thread serving the web pages (and every camera's frames) never
// spends the tens of milliseconds a hash costs.
class CHttpPasswordChecker {
public:
    // Runs a task on the thread that owns the checker; callable from any thread.
    using Deliver = std::function<void(std::function<void()> task)>;
    using Done = std::function<void(bool verified)>;

    explicit CHttpPasswordChecker(Deliver deliver);
    // Waits for the check under way; checks not started are dropped and their results never
    // come. Results already handed to deliver still run unless the owner drops them.
    ~CHttpPasswordChecker();
    CHttpPasswordChecker(const CHttpPasswordChecker&) = delete;
    CHttpPasswordChecker& operator=(const CHttpPasswordChecker&) = delete;

    // done(verified) runs through deliver once the password was compared with the hash.
    void Check(std::string passwordHash, std::string password, Done done);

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
    std::deque<Job> m_jobs;
    bool m_stopping = false;
    std::thread m_thread;
};
