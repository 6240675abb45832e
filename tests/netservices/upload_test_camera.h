#pragma once

#include "engine/image_entry.h"
#include "engine/image_list.h"
#include "engine/quillmere_doc.h"
#include "platform/dispatch.h"
#include "platform/window_messages.h"
#include "support/temp_dir.h"

#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <fstream>
#include <memory>
#include <string>

namespace qm::test {

// Stands in for a camera's image list view: answers the worker requests from the document's
// records on the GUI thread and, as the real view, removes a record the image worker hands back
// marked for deletion only.
class FakeListView : public qm::MessageTarget {
public:
    explicit FakeListView(CQuillmereDoc& doc) : m_doc(doc) {}
    LRESULT OnMessage(UINT message, WPARAM wParam, LPARAM) override {
        if (message == UM_GETIMAGELIST) {
            ++m_listRequests;
            return AnswerImageListRequest(wParam, m_doc);
        }
        if (message == UM_IMAGEDONE) {
            Remove(reinterpret_cast<CImageEntry*>(wParam));
        }
        return message == UM_GETIMAGECOUNT ? static_cast<LRESULT>(m_doc.GetImages().size()) : 0;
    }
    void Remove(CImageEntry* record) {
        const auto& images = m_doc.GetImages();
        for (size_t i = 0; i < images.size(); ++i) {
            if (images[i].get() == record && record->m_flags.load() == IEF_DELETE) {
                std::remove(record->GetFullPath().c_str());
                m_doc.RemoveImage(static_cast<int>(i));
                return;
            }
        }
    }

    CQuillmereDoc& m_doc;
    int m_listRequests = 0;
    qm::WindowHandle m_handle{*this};
};

// A camera "Cam.qlm" whose image folder is a private temporary folder, with a list view, in
// UTC so that picture names are fixed.
class UploadTestCamera {
public:
    static constexpr std::time_t kFirstPicture = 1734141786; // 2024-12-14 02:03:06 UTC

    UploadTestCamera() {
        setenv("TZ", "UTC", 1);
        tzset();
        m_doc.SetDefaults();
        m_doc.SetTitle("Cam.qlm");
        m_doc.Records().Edit([&](CCameraRecordSet& records) {
            records.m_captureSettings.m_imageDir = Dir();
            records.m_captureSettings.m_useSubFolder = FALSE;
        });
        m_doc.ScanImageFolder("", nullptr);
        while (m_doc.OnIdle()) {
        }
        m_doc.SetListView(m_view.m_handle.Get());
    }

    std::string Dir() const { return m_dir.Path().string() + "/"; }
    CQuillmereDoc& Doc() { return m_doc; }
    FakeListView& View() { return m_view; }

    // A stored picture second seconds after kFirstPicture, in folder ("" or "day/"); with
    // content, its file is written with that text.
    CImageEntry& AddPicture(int eventType, int second, std::uint16_t flags = 0,
                            const std::string& folder = "", const std::string& content = {}) {
        auto record = std::make_unique<CImageEntry>();
        record->m_pFolder = m_doc.FindOrCreateFolder(folder);
        record->m_eventType = static_cast<BYTE>(eventType);
        record->m_time = kFirstPicture + second;
        record->m_counter = second;
        record->m_subIndex = CImageEntry::kNoSubIndex;
        record->m_format = eventType == EVT_AVI ? FMT_AVI : FMT_JPG;
        record->m_flags = flags;
        CImageEntry& added = *record;
        if (!content.empty()) {
            std::ofstream(added.GetFullPath(), std::ios::binary) << content;
        }
        m_doc.AppendImage(std::move(record));
        return added;
    }

private:
    TempDir m_dir; // outlives the camera, which leaves its files on closing
    CQuillmereDoc m_doc;
    FakeListView m_view{m_doc};
};

} // namespace qm::test
