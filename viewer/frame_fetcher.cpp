/*
 * Runs one worker thread that waits on m_fetchEvent, fetches m_url through a FrameTransfer from
 * the factory into the temporary descriptor, stores the result and posts doneMessage. The UI
 * thread calls Start, then Fetch, then TakeResult when the message arrives. Stop ends it all.
 * m_requestedState carries the UI thread's wish to the worker. m_mutex guards the url, the result
 * and the pointer to the live transfer, so Stop can wake a transfer the worker owns without racing
 * its destruction.
 */
#include "viewer/frame_fetcher.h"

#include "platform/string_table.h"
#include "platform/system_error_text.h"
#include "viewer/viewer_ids.h"

#include <cerrno>
#include <fcntl.h>
#include <filesystem>
#include <unistd.h>

namespace qm {
namespace {

std::string TemporaryFolder() {
    std::error_code error;
    std::filesystem::path folder = std::filesystem::temp_directory_path(error);
    // When no temp directory is known, /tmp is used; the XXXXXX is filled in by mkdtemp.
    return ((error ? std::filesystem::path("/tmp") : folder) / "orlendis-XXXXXX").string();
}

} // namespace

FrameFetcher::FrameFetcher(HWND window, UINT doneMessage, FrameTransferFactory makeTransfer)
    : m_window(window), m_doneMessage(doneMessage), m_makeTransfer(std::move(makeTransfer)) {
    std::string folder = TemporaryFolder();
    // If the folder or file cannot be made, m_fd stays -1 and every fetch fails at once with the
    // ENOENT text.
    if (mkdtemp(folder.data())) {
        m_folder = folder;
        std::string file = folder + "/QMXXXXXX";
        // O_CLOEXEC keeps the descriptor out of programs started by this process.
        m_fd = mkostemp(file.data(), O_CLOEXEC);
        if (m_fd >= 0) {
            // The name is not needed again: the picture is read through the descriptor.
            unlink(file.c_str());
        }
    }
}

FrameFetcher::~FrameFetcher() {
    // Stop joins the thread first, so nothing writes to the descriptor after it is closed.
    Stop();
    if (m_fd >= 0) {
        close(m_fd);
    }
    if (!m_folder.empty()) {
        rmdir(m_folder.c_str());
    }
}

void FrameFetcher::Start() {
    if (m_thread.IsRunning()) {
        return;
    }
    m_requestedState = kIdle;
    m_threadState = kIdle;
    m_thread.Start([this] { Run(); });
}

void FrameFetcher::Fetch(const std::string& url) {
    {
        std::lock_guard lock(m_mutex);
        m_url = url;
    }
    // The url is stored before the event is set, so the woken thread reads the new one.
    m_busy = true;
    m_requestedState = kFetching;
    m_fetchEvent.Set();
}

void FrameFetcher::Stop() {
    // The stop wish is set before the wake, so Run's checks after Wait and after the fetch see it
    // and break.
    m_requestedState = kStopped;
    {
        std::lock_guard lock(m_mutex);
        if (m_transfer) {
            m_transfer->Wake();
        }
    }
    m_fetchEvent.Set();
    m_thread.Join();
    // The event is reset so a later Start does not find a leftover signal.
    m_fetchEvent.Reset();
    m_threadState = kStopped;
    std::lock_guard lock(m_mutex);
    // A result already posted but not taken is dropped, so a late message finds nothing to take.
    m_result.reset();
    m_busy = false;
}

std::optional<FetchResult> FrameFetcher::TakeResult() {
    std::lock_guard lock(m_mutex);
    std::optional<FetchResult> result = std::move(m_result);
    m_result.reset();
    if (result) {
        // Busy is cleared only when a result was really taken.
        m_busy = false;
    }
    return result;
}

void FrameFetcher::Run() {
    // With no factory the transfer is null, and each fetch fails with an empty error text.
    std::unique_ptr<FrameTransfer> transfer = m_makeTransfer ? m_makeTransfer() : nullptr;
    {
        std::lock_guard lock(m_mutex);
        m_transfer = transfer.get();
    }
    // A stop that came before the transfer was registered has not woken it.
    if (m_requestedState != kStopped) {
        for (;;) {
            m_fetchEvent.Wait();
            if (m_requestedState == kStopped) {
                break;
            }
            m_threadState = kFetching;
            std::string url;
            {
                std::lock_guard lock(m_mutex);
                url = m_url;
            }
            FetchResult result = FetchOnce(transfer.get(), url);
            // A result that finishes after a stop is discarded, so nothing is posted once Stop has
            // begun.
            if (m_requestedState == kStopped) {
                break;
            }
            {
                std::lock_guard lock(m_mutex);
                m_result = std::move(result);
            }
            // The result is stored under the lock before the post, so TakeResult in the message
            // handler finds it.
            PostMessage(m_window, m_doneMessage);
        }
    }
    std::lock_guard lock(m_mutex);
    m_transfer = nullptr;
    // The transfer goes with the lock held, so a Stop cannot wake it while it is freed.
    transfer.reset();
}

FetchResult FrameFetcher::FetchOnce(FrameTransfer* transfer, const std::string& url) {
    if (m_fd < 0) {
        return {false, GetSystemErrorText(ENOENT)};
    }
    // Truncating and rewinding stops a shorter picture leaving the tail of the previous one.
    if (ftruncate(m_fd, 0) != 0 || lseek(m_fd, 0, SEEK_SET) != 0) {
        return {false, GetSystemErrorText(errno)};
    }
    if (url.empty()) {
        // An empty url means the server was not a plain address.
        return {false, LoadString(IDS_BAD_SERVER)};
    }
    if (!transfer) {
        return {false, {}};
    }
    return transfer->Fetch(url, m_fd);
}

} // namespace qm
