#pragma once

#include "engine/action_handler.h"
#include "engine/image_worker.h"
#include "image_store_camera.h"
#include "platform/dispatch_queue.h"
#include "support/fake_list_view.h"
#include "support/queue_events.h"

#include <chrono>
#include <functional>

namespace qm::test {

// A camera with its list view and image worker; the test's thread answers the worker.
class WorkerCamera : public ImageStoreCamera {
public:
    WorkerCamera() : m_view(Doc()) {
        Doc().SetListView(m_view.Get());
        m_host.BindCamera(Doc(), Doc().Records(), Doc().m_actionHandler);
        m_host.m_listView = m_view.Get();
        ScanAndRead();
    }
    ~WorkerCamera() { StopWorker(); }

    // Appends and counts a record as the alarm engine does.
    CImageEntry* Add(std::unique_ptr<CImageEntry> entry, std::uint16_t flags) {
        entry->m_flags.store(flags);
        CImageEntry* record = entry.get();
        Doc().CountImage(record->m_eventType, TRUE);
        Doc().AppendImage(std::move(entry));
        return record;
    }

    void StartWorker() {
        m_host.m_stop.Reset();
        m_host.m_ended.store(false);
        m_worker.Start([this] { ImageWorkerThread(m_host); });
    }
    void StopWorker() {
        m_host.Stop();
        m_worker.Join();
    }

    // Answers the worker until done() holds; false when it did not within a generous time.
    bool RunUntil(const std::function<bool()>& done) {
        return RunQueueUntil(m_queue, done, std::chrono::seconds(60));
    }

    DispatchQueue m_queue; // first: the view's handle needs the back end
    FakeListView m_view;
    CImageWorkerHost m_host;
    WorkerThread m_worker;
};

} // namespace qm::test
