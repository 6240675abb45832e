#pragma once

#include "platform/dispatch_wait.h"

#include <ctime>
#include <functional>
#include <mutex>
#include <optional>
#include <vector>

class CImageEntry;

// One camera's pictures waiting for the next alarm mail, and the thread that sends it. Pictures
// are appended on the GUI thread and taken on the image worker; at most one mail is on its way,
// and while it is, no picture joins the queue.
class CMailQueue {
public:
    // What one mail sends: the first record fills subject and text, the pictures are attached.
    struct Job {
        CImageEntry* m_first = nullptr;
        std::vector<CImageEntry*> m_pictures;
    };

    CMailQueue() = default;
    ~CMailQueue();
    CMailQueue(const CMailQueue&) = delete;
    CMailQueue& operator=(const CMailQueue&) = delete;

    // Marks the record for mail and queues it, unless a mail is being sent or `allowed` (asked
    // under the queue's lock, so a mail that ends meanwhile is seen whole) says no.
    bool Append(CImageEntry* record, const std::function<bool()>& allowed);
    std::vector<CImageEntry*> GetQueued() const;
    bool IsSending() const;

    // The next mail when it is due, and from then on the queue counts as sending. With no
    // pictures per mail the first queued record goes alone; otherwise the mail waits for more
    // saved pictures than it attaches, or for the oldest to have waited picturesPerMail x
    // checkPeriodMs x 20 ms. Queued records that the mail leaves out lose their mail mark.
    std::optional<Job> TakeDueJob(int picturesPerMail, int checkPeriodMs, std::time_t now);
    // Sends `job` on the queue's thread; `send` answers whether the mail went. After it has
    // returned, no record of the job is marked for mail any more, unless the mail was cancelled
    // or did not go after KeepUnsent, and the queue takes pictures again. Then `over` is called,
    // on the queue's thread.
    void StartSending(Job job, std::function<bool(const Job&)> send, std::function<void()> over);
    // On the queue's thread while a transport can be cut short: cancel ends its waits. False
    // when the mail was cancelled already, so it should not begin; empty when it is over.
    bool SetCanceller(std::function<void()> cancel);
    // Cuts the mail on its way short (a camera that closes will not wait for it): its pictures
    // stay marked for mail, so the camera's pending work takes them to its next start.
    void Cancel();
    // The camera closes: a mail that does not go from now on, whichever way it ends (refused,
    // timed out, cancelled), keeps its pictures marked for the next start.
    void KeepUnsent();
    // Waits for the mail on its way (the transport's time-outs bound the wait) and empties the
    // queue, whose pictures keep their mark for the pending work; before the records are freed.
    void Join();

private:
    mutable std::mutex m_lock;
    std::vector<CImageEntry*> m_queue; // not owned
    bool m_sending = false;            // under m_lock
    bool m_cancelled = false;          // under m_lock, for the mail on its way
    bool m_keepUnsent = false;         // under m_lock
    std::function<void()> m_canceller; // under m_lock
    qm::WorkerThread m_thread;
};
