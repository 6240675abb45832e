#pragma once

#include "engine/image_entry.h"
#include "engine/quillmere_doc.h"
#include "imaging/image.h"
#include "support/temp_dir.h"
#include "support/test_camera.h"

#include <csignal>
#include <ctime>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <sys/resource.h>

namespace qm::test {

// A camera whose image folder is a private temporary folder, without sub-folders, scanned and
// read to the end.
class ImageStoreCamera {
public:
    ImageStoreCamera() {
        m_doc.Records().Edit([&](CCameraRecordSet& records) {
            records.m_captureSettings.m_imageDir = Dir();
            records.m_captureSettings.m_useSubFolder = FALSE;
        });
    }

    std::string Dir() const { return m_dir.Path().string() + "/"; }
    CQuillmereDoc& Doc() { return m_doc; }

    void ScanAndRead() {
        m_doc.ScanImageFolder("", nullptr);
        while (m_doc.OnIdle()) {
        }
    }

    // A new record of the camera that owns a picture (NewTestPicture).
    std::unique_ptr<CImageEntry> NewPicture(int eventType, std::time_t time, int width = 320,
                                            int height = 240) {
        return NewTestPicture(m_doc, eventType, time, width, height);
    }

private:
    TempDir m_dir; // outlives the camera, which leaves its files on closing
    CQuillmereDoc m_doc;
};

// Files may not grow past a few bytes while it lives (also for root), so that every write fails.
class FileSizeLimit {
public:
    FileSizeLimit() {
        std::signal(SIGXFSZ, SIG_IGN);
        getrlimit(RLIMIT_FSIZE, &m_previous);
        rlimit limit = m_previous;
        limit.rlim_cur = 16;
        setrlimit(RLIMIT_FSIZE, &limit);
    }
    ~FileSizeLimit() { setrlimit(RLIMIT_FSIZE, &m_previous); }

private:
    rlimit m_previous{};
};

inline std::string ReadBytes(const std::string& path) {
    std::ifstream file(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(file), {});
}

} // namespace qm::test
