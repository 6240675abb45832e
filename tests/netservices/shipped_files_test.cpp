/*
 * Checks the files shipped with the program: the manual pages, the default page template, the
 * default sound and the default logo. PageAddresses runs a Python HTML parser in a child process
 * to list every href and src on a page, and the tests require each address to name a file relative
 * to that page's folder. The manual test also requires every page from index 1 upward to be linked
 * from the contents page. The template test builds a camera page with CHtmlPageBuilder; the last
 * test probes the sound with ffprobe and loads the logo with CImage.
 */
#include "engine/event_settings.h"
#include "engine/manual_page.h"
#include "imaging/image.h"
#include "netservices/html_page_builder.h"
#include "platform/child_process.h"
#include "platform/dispatch_queue.h"
#include "platform/string_table.h"
#include "support/document_camera.h"
#include "support/file_text.h"

#include <filesystem>
#include <gtest/gtest.h>
#include <set>

// The files the program names (its manual, its page template, the default sound and logo) lie in
// the tree the build puts beside the programs, where the program looks for them.

namespace {

namespace fs = std::filesystem;

// Every address a page refers to through href and src, as Python's HTML parser reads them.
std::vector<std::string> PageAddresses(const fs::path& page) {
    // The script prints each non-empty href or src value on a line of its own; the child process
    // is given 30 seconds.
    const auto result = qm::RunChildProcess({"python3", "-c", R"(
import html.parser, sys
class Addresses(html.parser.HTMLParser):
    def handle_starttag(self, tag, attributes):
        for name, value in attributes:
            if name in ("href", "src") and value:
                print(value)
Addresses().feed(open(sys.argv[1], encoding="utf-8").read())
)",
                                             page.string()},
                                            "", std::chrono::seconds(30));
    // A failed run is recorded, but the lines already printed are still returned.
    EXPECT_TRUE(result.ExitedWith(0)) << result.errors;
    std::vector<std::string> addresses;
    std::istringstream lines(result.output);
    for (std::string line; std::getline(lines, line);) {
        addresses.push_back(line);
    }
    return addresses;
}

TEST(ShippedFiles, EveryManualPageTheProgramOpensIsThereAndItsLinksLeadToPagesThatAre) {
    std::set<std::string> linkedFromContents;
    // Every ManualPage value below kCount is checked, including the contents page.
    for (int i = 0; i < static_cast<int>(ManualPage::kCount); ++i) {
        const auto page = static_cast<ManualPage>(i);
        const fs::path path = ManualPagePath(page);
        ASSERT_TRUE(fs::is_regular_file(path)) << path;
        EXPECT_EQ(path.parent_path(), fs::path(qm::ProgramFolder()) / "HttpRoot" / "manual");
        for (const std::string& address : PageAddresses(path)) {
            // Addresses are joined to the page's folder, so each link has to be a plain relative
            // file path.
            EXPECT_TRUE(fs::is_regular_file(path.parent_path() / address))
                << ManualPageFile(page) << " links " << address;
            if (page == ManualPage::kContents) {
                linkedFromContents.insert(address);
            }
        }
    }
    // Every page can be reached from the contents, which the Help menu opens.
    for (int i = 1; i < static_cast<int>(ManualPage::kCount); ++i) {
        EXPECT_TRUE(linkedFromContents.count(ManualPageFile(static_cast<ManualPage>(i))))
            << ManualPageFile(static_cast<ManualPage>(i));
    }
}

TEST(ShippedFiles, DefaultPageTemplateBuildsACameraPageWhoseLinksAllLeadToItsPictures) {
    qm::DispatchQueue queue;
    qm::test::DocumentCamera camera;
    const std::string templateFile = camera.Doc().Records().Html().m_templateFile;
    EXPECT_EQ(templateFile, qm::ProgramFolder() + "Source.htm");
    // Two of the three pictures lie in the day subfolder, so links to subfolders are checked too.
    camera.AddPicture(EVT_MOTION, 1, 0, "", "motion");
    camera.AddPicture(EVT_TIMER, 2, 0, "day/", "timer");
    fs::create_directories(camera.Dir() + "day");
    camera.AddPicture(EVT_TIMER, 3, 0, "day/", "timer");

    const fs::path page = camera.Dir() + camera.Doc().Records().Html().m_pageName;
    CHtmlPageBuilder builder(&camera.Doc());
    // BuildPage reports success as 0.
    ASSERT_EQ(builder.BuildPage(templateFile, page.string()), 0u);
    const std::string text = qm::test::ReadFile(page);
    EXPECT_NE(text.find("<title>Cam</title>"), std::string::npos) << text;
    EXPECT_EQ(text.find("&Image"), std::string::npos) << "every keyword was replaced";

    std::set<std::string> linked;
    for (const std::string& address : PageAddresses(page)) {
        EXPECT_TRUE(fs::is_regular_file(page.parent_path() / address)) << address;
        linked.insert(address);
    }
    // The set removes repeats, so a picture that is both linked and shown counts once: three
    // pictures give three addresses.
    EXPECT_EQ(linked.size(), 3u) << "each picture is linked and shown";
}

TEST(ShippedFiles, DefaultSoundIsAWaveAndTheDefaultLogoAPictureTheProgramReads) {
    const CEventSettings defaults;
    const std::string sound = qm::ProgramFolder() + defaults.m_soundFile;
    const auto probe = qm::RunChildProcess({"ffprobe", "-v", "error", "-show_entries",
                                            "stream=codec_name,channels", "-of", "csv=p=0", sound},
                                           "", std::chrono::seconds(30));
    EXPECT_TRUE(probe.ExitedWith(0)) << probe.errors;
    // With csv=p=0 ffprobe prints only the values: 16-bit little-endian PCM with one channel.
    EXPECT_EQ(probe.output, "pcm_s16le,1\n");

    CImage logo;
    EXPECT_TRUE(logo.Load(qm::ProgramFolder() + defaults.m_logoFile));
    EXPECT_GT(logo.GetWidth(), 0);
    // The logo's background is the colour the camera takes as transparent by default.
    BYTE red = 0, green = 0, blue = 0;
    // The top-left pixel is taken as the background colour.
    ASSERT_TRUE(logo.GetPixelRGB(0, 0, red, green, blue));
    EXPECT_EQ(RGB(red, green, blue), defaults.m_transparentColor);
}

} // namespace
