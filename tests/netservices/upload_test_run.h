#pragma once

#include "netservices/ftp_uploader.h"
#include "platform/dispatch_queue.h"
#include "platform/registry.h"
#include "platform/registry_profile.h"
#include "support/document_camera.h"
#include "support/file_text.h"
#include "support/peer_process.h"
#include "support/queue_events.h"
#include "support/test_camera.h"

#include <filesystem>
#include <fstream>
#include <functional>
#include <gtest/gtest.h>
#include <iterator>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace qm::test {

enum class UploadMode { Folder, PassiveFtp, ActiveFtp };

inline const char* NameOf(UploadMode mode) {
    switch (mode) {
    case UploadMode::Folder:
        return "Folder";
    case UploadMode::PassiveFtp:
        return "PassiveFtp";
    case UploadMode::ActiveFtp:
        return "ActiveFtp";
    }
    return "";
}

inline std::string UploadModeName(const testing::TestParamInfo<UploadMode>& info) {
    return NameOf(info.param);
}

inline void PrintTo(UploadMode mode, std::ostream* out) {
    *out << NameOf(mode);
}

// A camera that publishes the three newest timer pictures ("Max=3") into the folder "up" of a
// server folder: directly, or through pyftpdlib on 127.0.0.1 ("user"/"secret"). The page lists
// the upload names, one a line. Runs happen without pauses; the test's thread answers the
// upload's requests as the GUI thread. The camera is a TestCamera (UploadRun), or a
// DocumentCamera for code that takes the document (DocumentUploadRun).
template <class CameraFixture> class UploadRunOf {
public:
    static constexpr char kPageTemplate[] =
        "<!TableEntryStart Type=ts Max=3>&ImageName&\n<!TableEntryEnd>";

    explicit UploadRunOf(UploadMode mode, const std::string& throttle = {}) : m_mode(mode) {
        qm::SetProfileKey("SOFTWARE\\Merrowin\\Quillmere");
        CRegistry(HKEY_CURRENT_USER)
            .WriteSubKeyDword("PassiveFTP", mode == UploadMode::PassiveFtp ? 1 : 0,
                              qm::GetProfileKey());
        std::filesystem::create_directory(Target());
        SetTemplate(kPageTemplate);
        ChangeSettings([&](CCameraRecordSet& records) {
            records.m_htmlSettings.m_templateFile = (m_files / "page.tpl").string();
            records.m_htmlSettings.m_pageName = "cam.htm";
            records.m_captureSettings.m_motionCheckPeriod = 0;
            records.m_uploadSettings.m_userName = "user";
            records.m_uploadSettings.m_password = "secret";
            records.m_uploadSettings.m_serverFolder = "up/";
            if (mode == UploadMode::Folder) {
                records.m_uploadSettings.m_server = m_server.Path().string();
            } else {
                std::vector<std::string> arguments = {
                    "/usr/bin/python3", (SourceDir() / "tests/netservices/ftp_peer.py").string(),
                    m_server.Path().string()};
                if (!throttle.empty()) {
                    arguments.push_back(throttle);
                }
                m_peer.emplace(arguments);
                records.m_uploadSettings.m_server =
                    "ftp://127.0.0.1:" + std::to_string(m_peer->Port());
            }
        });
    }

    CameraFixture& Camera() { return m_camera; }
    std::filesystem::path Target() const { return m_server.Path() / "up"; }
    std::filesystem::path ListFile() const {
        return std::filesystem::path(m_camera.Dir()) / "qm_list.txt";
    }

    void SetTemplate(const std::string& text) {
        std::ofstream(m_files / "page.tpl", std::ios::binary) << text;
    }
    template <typename Change> void ChangeSettings(Change change) {
        m_camera.Context().Records().Edit(change);
    }

    // A timer picture second seconds after the first, holding the text "picture <second>".
    std::string AddTimerPicture(int second) {
        CImageEntry& record =
            m_camera.AddPicture(EVT_TIMER, second, 0, "", "picture " + std::to_string(second));
        return record.BuildFileName();
    }

    // Starts a run and answers its requests until it ends, calling whileRunning meanwhile.
    void Upload(CFtpUploader& uploader, const std::function<void()>& whileRunning = {}) {
        ASSERT_TRUE(uploader.StartUpload());
        AnswerWhile([&] {
            const bool running = uploader.IsRunning() != FALSE;
            if (running && whileRunning) {
                whileRunning();
            }
            return running;
        });
        uploader.WaitForEnd();
        m_queue.RunPending();
    }
    CFtpUploader& Uploader() {
        if (!m_uploader) {
            m_uploader = std::make_unique<CFtpUploader>(&m_camera.Context());
            m_uploader->SetPassPause(std::chrono::milliseconds(0));
            m_uploader->SetConnectionRelease([this](DWORD users) { m_released.push_back(users); });
            m_uploader->SetLogging(TRUE);
        }
        return *m_uploader;
    }
    void Upload() { Upload(Uploader()); }
    // Answers the requests of a run started elsewhere while running() holds, and those left
    // when it ends.
    void AnswerWhile(const std::function<bool()>& running) {
        EXPECT_TRUE(RunQueueUntil(
            m_queue, [&] { return !running(); }, kRunLimit));
        m_queue.RunPending();
    }

    // Each file of the target with its bytes; a folder shows as "<dir>".
    std::map<std::string, std::string> TargetFiles() const {
        std::map<std::string, std::string> files;
        for (const auto& entry : std::filesystem::directory_iterator(Target())) {
            files[entry.path().filename().string()] =
                entry.is_directory() ? "<dir>" : ReadFile(entry.path());
        }
        return files;
    }
    // The list file's lines after its time.
    std::vector<std::string> ListLines() const {
        std::vector<std::string> lines;
        std::string text = ReadFile(ListFile());
        for (size_t from = 0, end; (end = text.find("\r\n", from)) != std::string::npos;
             from = end + 2) {
            lines.push_back(text.substr(from, end - from));
        }
        if (!lines.empty()) {
            lines.erase(lines.begin());
        }
        return lines;
    }
    std::string ListTarget() const {
        return m_mode == UploadMode::Folder
                   ? m_server.Path().string() + "up/"
                   : "ftp://127.0.0.1:" + std::to_string(m_peer->Port()) + "up/";
    }

    std::vector<DWORD> m_released;

private:
    UploadMode m_mode;
    qm::DispatchQueue m_queue;
    // Far beyond any run: a stop ends a slow transfer within seconds.
    static constexpr std::chrono::minutes kRunLimit{2};

    CameraFixture m_camera;
    TempDir m_files;
    TempDir m_server;
    std::optional<PeerProcess> m_peer;
    std::unique_ptr<CFtpUploader> m_uploader;
};

using UploadRun = UploadRunOf<TestCamera>;
using DocumentUploadRun = UploadRunOf<DocumentCamera>;

} // namespace qm::test
