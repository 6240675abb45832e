#pragma once

#include "engine/quillmere_doc.h"
#include "support/fake_list_view.h"
#include "support/temp_dir.h"
#include "support/test_camera.h"

#include <string>

namespace qm::test {

// A camera document "Cam.qlm" with its defaults, for code that takes the document itself (the
// settings pages, the document's defaults): its image folder is a private temporary folder
// without sub-folders, read to the end, and it has a list view. Times are UTC (UseUtc). Code that
// needs only a camera takes a TestCamera instead.
class DocumentCamera {
public:
    DocumentCamera() {
        UseUtc();
        m_doc.SetDefaults();
        m_doc.SetTitle("Cam.qlm");
        m_doc.Records().Edit([&](CCameraRecordSet& records) {
            records.m_captureSettings.m_imageDir = Dir();
            records.m_captureSettings.m_useSubFolder = FALSE;
        });
        m_doc.ScanImageFolder("", nullptr);
        while (m_doc.OnIdle()) {
        }
        m_doc.SetListView(m_view.Get());
    }

    std::string Dir() const { return m_dir.Path().string() + "/"; }
    CQuillmereDoc& Doc() { return m_doc; }
    CCameraContext& Context() { return m_doc; }
    FakeListView& View() { return m_view; }

    // A stored picture of the camera (AddTestPicture).
    CImageEntry& AddPicture(int eventType, int second, std::uint16_t flags = 0,
                            const std::string& folder = "", const std::string& content = {}) {
        return AddTestPicture(m_doc, eventType, second, flags, folder, content);
    }

private:
    TempDir m_dir; // outlives the camera, which leaves its files on closing
    CQuillmereDoc m_doc;
    FakeListView m_view{m_doc};
};

} // namespace qm::test
