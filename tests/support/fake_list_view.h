#pragma once

#include "engine/image_entry.h"
#include "engine/image_list.h"
#include "engine/image_store.h"
#include "platform/dispatch.h"
#include "platform/window_messages.h"

#include <cstdio>
#include <functional>
#include <string>
#include <vector>

namespace qm::test {

// A camera's image list view as its workers see it, on the test's thread as GUI thread: it hands
// out the store's records and their number and, as the real view does, removes a record (and its
// file, unless it went with its folder) that the image worker hands back marked for deletion only.
class FakeListView : public MessageTarget {
public:
    explicit FakeListView(CImageStore& store) : m_store(store), m_handle(*this) {}

    HWND Get() const { return m_handle.Get(); }

    LRESULT OnMessage(UINT message, WPARAM wParam, LPARAM) override {
        switch (message) {
        case UM_GETIMAGELIST:
            ++m_listRequests;
            if (m_onListRequest) {
                m_onListRequest();
            }
            return AnswerImageListRequest(wParam, m_store);
        case UM_GETIMAGECOUNT:
            return static_cast<LRESULT>(m_store.GetImages().size());
        case UM_IMAGEDONE:
        case UM_IMAGEGONE:
            HandBack(*reinterpret_cast<CImageEntry*>(wParam), message == UM_IMAGEDONE);
            break;
        case UM_DISKFULL:
            m_diskFull.push_back(static_cast<int>(wParam));
            break;
        case UM_SAVEFAILED:
            m_saveFailed.push_back(static_cast<int>(wParam));
            break;
        }
        return 0;
    }

    int m_redrawn = 0;
    int m_listRequests = 0;
    // Runs as a worker's list request is answered: between an upload's connect and its puts.
    std::function<void()> m_onListRequest;
    // Sees each record handed back done, as the view redraws it.
    std::function<void(const CImageEntry&)> m_onRedraw;
    std::vector<std::string> m_deleted; // relative paths, in order
    std::vector<int> m_diskFull;
    std::vector<int> m_saveFailed; // the error numbers told

private:
    void HandBack(CImageEntry& record, bool deleteFile) {
        if (record.m_flags.load() != IEF_DELETE) {
            ++m_redrawn;
            if (m_onRedraw) {
                m_onRedraw(record);
            }
            return;
        }
        const auto& images = m_store.GetImages();
        for (size_t i = 0; i < images.size(); ++i) {
            if (images[i].get() == &record) {
                m_deleted.push_back(record.GetRelativePath());
                m_store.CountImage(record.m_eventType, FALSE);
                if (deleteFile) {
                    std::remove(record.GetFullPath().c_str());
                }
                m_store.RemoveImage(static_cast<int>(i));
                return;
            }
        }
    }

    CImageStore& m_store;
    WindowHandle m_handle;
};

} // namespace qm::test
