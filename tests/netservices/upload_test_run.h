#pragma once

#include "netservices/ftp_uploader.h"
#include "netservices/upload_test_camera.h"
#include "platform/dispatch_queue.h"
#include "platform/registry.h"
#include "platform/registry_profile.h"
#include "support/file_text.h"
#include "support/peer_process.h"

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

inline std::string UploadModeName(const testing::TestParamInfo<UploadMode>& info) {
    switch (info.param) {
    case UploadMode::Folder:
        return "Folder";
    case UploadMode::PassiveFtp:
        return "PassiveFtp";
    case UploadMode::ActiveFtp:
        return "ActiveFtp";
    }
    return "";
}

// A camera that publishes the three newest timer pictures ("Max=3") into the folder "up" of a
// server folder: directly, or through pyftpdlib on 127.0.0.1 ("user"/"secret"). The page lists
// the upload names, one a line. Runs happen without pauses; the test's thread answers the
// upload's requests as the GUI thread.
class UploadRun {
public:
    static constexpr char kPageTemplate[] =
        "<!TableEntryStart Type=ts Max=3>&ImageName&\n<!TableEntryEnd>";

    explicit UploadRun(UploadMode mode, const std::string& throttle = {}) : m_mode(mode) {
        qm::SetProfileKey("SOFTWARE\\Merrowin\\Quillmere");
        CRegistry(HKEY_CURRENT_USER)
            .WriteSubKeyDword("PassiveFTP", mode == UploadMode::PassiveFtp ? 1 : 0,
                              qm::GetProfileKey());
        std::filesystem::create_directory(Target());
        SetTemplate(kPageTemplate);
        CQuillmereDoc& doc = m_camera.Doc();
        doc.Records().Edit([&](CCameraRecordSet& records) {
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

    CQuillmereDoc& Doc() { return m_camera.Doc(); }
    UploadTestCamera& Camera() { return m_camera; }
    std::filesystem::path Target() const { return m_server.Path() / "up"; }
    std::filesystem::path ListFile() const {
        return std::filesystem::path(m_camera.Dir()) / "qm_list.txt";
    }

    void SetTemplate(const std::string& text) {
        std::ofstream(m_files / "page.tpl", std::ios::binary) << text;
    }
    template <typename Change> void ChangeSettings(Change change) { change(Doc()); }

    // A timer picture second seconds after the first, holding the text "picture <second>".
    std::string AddTimerPicture(int second) {
        CImageEntry& record =
            m_camera.AddPicture(EVT_TIMER, second, 0, "", "picture " + std::to_string(second));
        return record.BuildFileName();
    }

    // Starts a run and answers its requests until it ends, calling whileRunning meanwhile.
    void Upload(CFtpUploader& uploader, const std::function<void()>& whileRunning = {}) {
        ASSERT_TRUE(uploader.StartUpload());
        while (uploader.IsRunning()) {
            m_queue.RunNext(std::chrono::milliseconds(20));
            if (whileRunning) {
                whileRunning();
            }
        }
        uploader.WaitForEnd();
        m_queue.RunPending();
    }
    CFtpUploader& Uploader() {
        if (!m_uploader) {
            m_uploader = std::make_unique<CFtpUploader>(&Doc());
            m_uploader->SetPassPause(std::chrono::milliseconds(0));
            m_uploader->SetConnectionRelease([this](DWORD users) { m_released.push_back(users); });
            m_uploader->SetLogging(TRUE);
        }
        return *m_uploader;
    }
    void Upload() { Upload(Uploader()); }
    // Answers the requests of a run started elsewhere while running() holds.
    void AnswerWhile(const std::function<bool()>& running) {
        while (running()) {
            m_queue.RunNext(std::chrono::milliseconds(20));
        }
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
    UploadTestCamera m_camera;
    TempDir m_files;
    TempDir m_server;
    std::optional<PeerProcess> m_peer;
    std::unique_ptr<CFtpUploader> m_uploader;
};

} // namespace qm::test
