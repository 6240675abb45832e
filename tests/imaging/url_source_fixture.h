#pragma once

#include "imaging/image.h"
#include "imaging/image_source_client.h"
#include "imaging/url_source.h"
#include "platform/dispatch_queue.h"
#include "support/program_process.h"
#include "support/queue_events.h"
#include "support/temp_dir.h"

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

namespace qm::test {

// A camera window of a URL source: its stored download logins are the test's.
class UrlSourceClient : public SourceClient {
public:
    std::vector<qm::HttpCredentials> GetDownloadLogins() const override { return m_logins; }

    std::vector<qm::HttpCredentials> m_logins;
};

// One camera on a URL source, with the test's thread as the GUI thread and a private temporary
// folder, so that a file the source leaves behind is seen.
class UrlCamera {
public:
    explicit UrlCamera(const std::string& deviceName) {
        m_client.m_settings.m_deviceName = deviceName;
        m_client.m_settings.m_sourceType = 3;
        m_client.m_onFileReady = [this] {
            m_source.OnFileReady();
            ++m_fileReadies;
        };
    }

    // Asks for a frame as the capture window's timer does and runs the GUI thread until the
    // source has reported this request (or the time-out ran out: false).
    bool Request(std::chrono::milliseconds timeout = std::chrono::seconds(60)) {
        const int before = m_fileReadies;
        m_client.m_waiting = TRUE;
        m_source.RequestFrame(&m_client);
        qm::test::RunQueueUntil(
            m_queue, [&] { return m_fileReadies > before; }, timeout);
        m_queue.RunPending();
        return m_fileReadies > before;
    }

    DispatchQueue m_queue;
    UrlSourceClient m_client;
    CUrlSource m_source{&m_client};
    int m_fileReadies = 0;
};

// Points TMPDIR at a private folder for the test's life.
class PrivateTmpDir {
public:
    PrivateTmpDir() { setenv("TMPDIR", m_folder.Path().c_str(), 1); }
    ~PrivateTmpDir() { unsetenv("TMPDIR"); }
    // The files a URL source made there and left.
    std::vector<std::string> LeftFiles() const {
        std::vector<std::string> names;
        for (const auto& entry : std::filesystem::directory_iterator(m_folder.Path())) {
            std::string name = entry.path().filename().string();
            if (name.starts_with("qm-url-")) {
                names.push_back(name);
            }
        }
        return names;
    }

    // Waits until no file of a URL source is left there.
    bool WaitUntilNoneLeft(std::chrono::seconds timeout = std::chrono::seconds(20)) const {
        return WaitFor([&] { return LeftFiles().empty(); }, timeout);
    }

private:
    TempDir m_folder;
};

inline void ClearProxyVariables() {
    for (const char* name : {"http_proxy", "HTTP_PROXY", "https_proxy", "HTTPS_PROXY", "all_proxy",
                             "ALL_PROXY", "no_proxy"}) {
        unsetenv(name);
    }
}

} // namespace qm::test
