#pragma once

#include "engine/action_handler.h"
#include "engine/image_list.h"
#include "engine/image_worker.h"
#include "image_store_camera.h"
#include "platform/dispatch_queue.h"
#include "platform/window_messages.h"

#include <chrono>
#include <cstdio>
#include <functional>
#include <vector>

namespace qm::test {

// The image list view as the worker sees it, on the test's thread as GUI thread: it hands out
// the camera's records and removes those marked for deletion, as the real view does.
class FakeListView : public MessageTarget {
public:
    explicit FakeListView(CQuillmereDoc& doc) : m_doc(doc), m_handle(*this) {}

    HWND Get() const { return m_handle.Get(); }

    LRESULT OnMessage(UINT message, WPARAM wParam, LPARAM) override {
        if (message == UM_GETIMAGELIST) {
            ++m_listRequests;
            return AnswerImageListRequest(wParam, m_doc);
        }
        if (message == UM_IMAGEDONE) {
            auto* record = reinterpret_cast<CImageEntry*>(wParam);
            if (record->m_flags.load() == IEF_DELETE) {
                Remove(record);
            } else {
                ++m_redrawn;
                if (m_onRedraw) {
                    m_onRedraw(*record);
                }
            }
        } else if (message == UM_DISKFULL) {
            m_diskFull.push_back(static_cast<int>(wParam));
        } else if (message == UM_SAVEFAILED) {
            m_saveFailed.push_back(static_cast<int>(wParam));
        }
        return 0;
    }

    int m_redrawn = 0;
    int m_listRequests = 0;
    // Sees each record handed back done, as the view redraws it.
    std::function<void(const CImageEntry&)> m_onRedraw;
    std::vector<std::string> m_deleted; // relative paths, in order
    std::vector<int> m_diskFull;
    std::vector<int> m_saveFailed; // the error numbers told

private:
    void Remove(CImageEntry* record) {
        const auto& images = m_doc.GetImages();
        for (size_t i = 0; i < images.size(); ++i) {
            if (images[i].get() == record) {
                m_deleted.push_back(record->GetRelativePath());
                m_doc.CountImage(record->m_eventType, FALSE);
                std::remove(record->GetFullPath().c_str());
                m_doc.RemoveImage(static_cast<int>(i));
                return;
            }
        }
    }

    CQuillmereDoc& m_doc;
    WindowHandle m_handle;
};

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
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
        while (!done()) {
            if (std::chrono::steady_clock::now() > deadline) {
                return false;
            }
            m_queue.RunNext(std::chrono::milliseconds(20));
        }
        return true;
    }

    DispatchQueue m_queue; // first: the view's handle needs the back end
    FakeListView m_view;
    CImageWorkerHost m_host;
    WorkerThread m_worker;
};

} // namespace qm::test
