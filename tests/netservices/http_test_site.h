#pragma once

#include "netservices/http_camera.h"
#include "support/file_text.h"
#include "support/temp_dir.h"

#include <filesystem>
#include <fstream>
#include <memory>
#include <set>
#include <string>
#include <vector>

namespace qm::test {

inline void WriteFile(const std::filesystem::path& path, const std::string& text) {
    std::filesystem::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary) << text;
}

// A camera for the web server's routes: an image folder, a fixed live picture, a page template
// that is copied as it is, and a count of monitoring switches.
class CFakeCamera : public CHttpCamera {
public:
    explicit CFakeCamera(std::filesystem::path folder) : m_folder(std::move(folder)) {}

    std::string GetImageFolder() const override {
        ++m_folderLookups;
        return m_folder.string();
    }
    std::string GetPageName() const override { return m_pageName; }
    std::string GetPageTemplate() const override { return m_pageTemplate; }
    bool IsServableName(const std::string& name) const override {
        return name == m_pageName || m_storedNames.count(name) != 0;
    }
    Jpeg GetLiveJpeg() override { return m_live; }
    std::string GetNoPictureReason() override { return m_noPictureReason; }
    void ToggleMonitoring() override { ++m_toggles; }
    bool BuildPage(const std::string& templatePath, const std::string& outputPath) override {
        std::ifstream in(templatePath, std::ios::binary);
        if (!in) {
            return false;
        }
        std::ofstream(outputPath, std::ios::binary) << in.rdbuf();
        return true;
    }

    std::filesystem::path m_folder;
    std::string m_pageName = "Destination.htm";
    std::string m_pageTemplate;
    // The names a camera document would take for its pictures and latest-picture copies.
    std::set<std::string> m_storedNames = {"qv_24-12-14_02-03-06_4821.jpg",
                                           "qv_24-12-14_02-03-08_1.jpg", "ts_24-12-14_02-03-07.jpg",
                                           "qlm_md.jpg"};
    Jpeg m_live = std::make_shared<const std::vector<BYTE>>(
        std::vector<BYTE>{0xFF, 0xD8, 0xFF, 0xE0, 'l', 'i', 'v', 'e', 0xFF, 0xD9});
    std::string m_noPictureReason = "the camera is switched off";
    int m_toggles = 0;
    // A camera document finds its image folder on disk: the live picture must not ask for it.
    mutable int m_folderLookups = 0;
};

class CFakeCameraDirectory : public CHttpCameraDirectory {
public:
    CHttpCamera* GetCamera(int number) override {
        return number >= 1 && number <= static_cast<int>(m_cameras.size())
                   ? m_cameras[static_cast<size_t>(number - 1)]
                   : nullptr;
    }
    bool BuildIndexPage(const std::string& templatePath, const std::string& outputPath) override {
        std::ifstream in(templatePath, std::ios::binary);
        if (!in) {
            return false;
        }
        std::ofstream(outputPath, std::ios::binary) << in.rdbuf();
        return true;
    }

    std::vector<CHttpCamera*> m_cameras;
};

// A web root and one camera's image folder side by side, with a canary file next to them that
// no answer may ever contain. Its text holds characters that every echo of a request escapes
// (listings HTML-escape, links and "Location" percent-encode), so it can only come from a file.
struct CWebFixture {
    static constexpr const char* kCanary = "CANARY-7f3a-<must never be served>";

    CWebFixture() : camera(dir / "images") {
        WriteFile(dir / "canary.txt", kCanary);
        WriteFile(root() / "index.htm", "<html>index page</html>");
        WriteFile(root() / "login.htm", "<html>login page</html>");
        WriteFile(root() / "doc$" / "live.htm", "<html>live template</html>");
        WriteFile(root() / "a b.htm", "blank name");
        WriteFile(root() / "sub" / "index.htm", "sub index");
        WriteFile(root() / "plain" / "readme.txt", "readme");
        WriteFile(root() / ".secret", std::string("hidden ") + kCanary);
        WriteFile(root() / "picture.unknownext", "no type");
        std::filesystem::create_directories(root() / "empty");
        std::filesystem::create_symlink(dir / "canary.txt", root() / "link-out.txt");
        std::filesystem::create_symlink(dir.Path(), root() / "dir-out");

        WriteFile(images() / "qv_24-12-14_02-03-06_4821.jpg", "stored picture");
        WriteFile(images() / "Destination.htm", "old page");
        WriteFile(images() / "Toto.txt", kCanary);
        WriteFile(images() / "qm_list.txt", kCanary);
        WriteFile(images() / "camera.qlm", kCanary);
        WriteFile(images() / "day" / "ts_24-12-14_02-03-07.jpg", "timer picture");
        std::filesystem::create_symlink(dir / "canary.txt",
                                        images() / "qv_24-12-14_02-03-08_1.jpg");
        camera.m_pageTemplate = (root() / "camera.tpl").string();
        WriteFile(camera.m_pageTemplate, "<html>camera page</html>");
        cameras.m_cameras.push_back(&camera);
    }

    std::filesystem::path root() const { return dir / "root"; }
    std::filesystem::path images() const { return dir / "images"; }

    TempDir dir;
    CFakeCamera camera;
    CFakeCameraDirectory cameras;
};

} // namespace qm::test
