/*
 * The queue and the sending flag share one mutex: TakeDueJob sets the flag as it empties the
 * queue, Append and TakeDueJob refuse while it is set, and the mail thread clears it after send
 * returns. Marks are cleared with an atomic and-not, leaving the record's other flag bits as they
 * are.
 */
#include "engine/mail_queue.h"

#include "engine/image_entry.h"

namespace {

// The oldest queued picture goes once it has waited this many check periods per picture.
constexpr std::int64_t kMailAgeFactor = 20;

void ClearMailPending(CImageEntry* record) {
    record->m_flags.fetch_and(static_cast<std::uint16_t>(~IEF_MAILPENDING));
}

bool IsSaved(const CImageEntry* record) {
    return (record->m_flags.load() & IEF_SAVEPENDING) == 0;
}

} // namespace

CMailQueue::~CMailQueue() {
    Join();
}

bool CMailQueue::Append(CImageEntry* record, const std::function<bool()>& allowed) {
    std::lock_guard lock(m_lock);
    if (m_sending || !allowed()) {
        return false;
    }
    record->m_flags.fetch_or(IEF_MAILPENDING);
    m_queue.push_back(record);
    return true;
}

std::vector<CImageEntry*> CMailQueue::GetQueued() const {
    std::lock_guard lock(m_lock);
    return m_queue;
}

bool CMailQueue::IsSending() const {
    std::lock_guard lock(m_lock);
    return m_sending;
}

std::optional<CMailQueue::Job> CMailQueue::TakeDueJob(int picturesPerMail, int checkPeriodMs,
                                                      std::time_t now) {
    std::lock_guard lock(m_lock);
    if (m_queue.empty() || m_sending) {
        return std::nullopt;
    }
    Job job;
    // The front record goes whether saved or not; every other queued record loses its mark.
    if (picturesPerMail == 0) {
        job.m_first = m_queue.front();
        for (size_t i = 1; i < m_queue.size(); ++i) {
            ClearMailPending(m_queue[i]);
        }
    } else {
        std::vector<CImageEntry*> saved;
        for (CImageEntry* record : m_queue) {
            if (IsSaved(record)) {
                saved.push_back(record);
            }
        }
        if (saved.empty()) {
            return std::nullopt;
        }
        // With 3 pictures per mail and a 500 ms period the limit is 3 × 500 × 20 = 30 000 ms: up
        // to 3 saved pictures wait until the oldest is over 30 s old, while 4 saved send 3 at
        // once.
        if (static_cast<int>(saved.size()) <= picturesPerMail) {
            const std::int64_t ageMs =
                static_cast<std::int64_t>(now - saved.front()->m_time) * 1000;
            if (ageMs <= picturesPerMail * checkPeriodMs * kMailAgeFactor) {
                return std::nullopt;
            }
        }
        // Saved pictures fill the job in queue order up to the limit, so m_first is also attached;
        // the rest lose their mark.
        for (CImageEntry* record : m_queue) {
            if (IsSaved(record) && static_cast<int>(job.m_pictures.size()) < picturesPerMail) {
                job.m_pictures.push_back(record);
            } else {
                ClearMailPending(record);
            }
        }
        job.m_first = saved.front();
    }
    m_queue.clear();
    m_sending = true;
    return job;
}

void CMailQueue::StartSending(Job job, std::function<bool(const Job&)> send,
                              std::function<void()> over) {
    {
        std::lock_guard lock(m_lock);
        // Reset here, so a cancel of the previous mail does not stop this one.
        m_cancelled = false;
    }
    // The previous mail thread has cleared the sending flag, so joining it here is quick.
    m_thread.Start([this, job = std::move(job), send = std::move(send), over = std::move(over)] {
        const bool sent = send(job);
        {
            std::lock_guard lock(m_lock);
            // Sent or failed, no picture stays marked for a mail that is over; a cancelled one
            // is not over, nor is one that did not go while the camera closes.
            if (sent || (!m_cancelled && !m_keepUnsent)) {
                ClearMailPending(job.m_first);
                for (CImageEntry* picture : job.m_pictures) {
                    ClearMailPending(picture);
                }
            }
            m_sending = false;
        }
        // Called after the lock is released, so it may call into the queue.
        if (over) {
            over();
        }
    });
}

bool CMailQueue::SetCanceller(std::function<void()> cancel) {
    std::lock_guard lock(m_lock);
    m_canceller = std::move(cancel);
    return !m_cancelled;
}

void CMailQueue::Cancel() {
    std::lock_guard lock(m_lock);
    // The canceller runs with the lock held, so it must not call this queue's methods.
    if (!m_sending) {
        return;
    }
    m_cancelled = true;
    if (m_canceller) {
        m_canceller();
    }
}

void CMailQueue::KeepUnsent() {
    std::lock_guard lock(m_lock);
    m_keepUnsent = true;
}

void CMailQueue::Join() {
    // Joined before locking, as the mail thread takes the same lock before it ends.
    m_thread.Join();
    std::lock_guard lock(m_lock);
    m_queue.clear();
}
