/*
 * Checks that source files include headers only from their own layer or a lower one, and that
 * window code stays inside gui/ folders. The test collects the source files of every folder keyed
 * in kAllowedIncludes. Includes lists each file's include lines, and LayerFaults judges each
 * header by its first path element. Every fault is reported as its own failure, so one run shows
 * them all.
 */
#include "support/source_tree.h"

#include <algorithm>
#include <filesystem>
#include <gtest/gtest.h>
#include <map>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

// The folders each folder may include from, its own among them.
const std::map<std::string, std::vector<std::string>> kAllowedIncludes{
    {"platform", {"platform"}},
    {"imaging", {"platform", "imaging"}},
    {"engine", {"platform", "imaging", "engine"}},
    {"netservices", {"platform", "imaging", "engine", "netservices"}},
    {"shell", {"platform", "imaging", "engine", "netservices", "shell"}},
    {"settings", {"platform", "imaging", "engine", "netservices", "shell", "settings"}},
    {"viewer", {"platform", "imaging", "viewer"}},
};

// Only directory elements count, not the file name: engine/gui/view.h is inside gui/, but
// engine/guide/view.h and engine/gui are not.
bool InGuiFolder(const fs::path& file) {
    for (const auto& part : file.parent_path()) {
        if (part == "gui") {
            return true;
        }
    }
    return false;
}

struct Include {
    std::string m_header;
    bool m_angled;
};

std::vector<Include> Includes(const fs::path& file) {
    // Captures the opening delimiter and the header up to the first > or quote; spaces may come
    // before and after the #, and anything may follow the header.
    static const std::regex includeLine(R"(\s*#\s*include\s*([<"])([^>"]+)[>"].*)");
    std::istringstream text(qm::test::ReadSourceFile(file));
    std::vector<Include> found;
    std::string line;
    std::smatch match;
    while (std::getline(text, line)) {
        // The cheap substring test keeps most lines away from the regex.
        if (line.find("include") != std::string::npos &&
            std::regex_match(line, match, includeLine)) {
            found.push_back({match[2].str(), match[1].str() == "<"});
        }
    }
    return found;
}

// What a file may not include: a header of a higher layer, a window header outside gui/.
std::vector<std::string> LayerFaults(const fs::path& file) {
    // The first path element names the layer; at() throws for a folder that is not a key of the
    // table.
    const std::string folder = file.begin()->string();
    const std::vector<std::string>& allowed = kAllowedIncludes.at(folder);
    const bool gui = InGuiFolder(file);
    std::vector<std::string> faults;
    for (const Include& include : Includes(file)) {
        const fs::path header(include.m_header);
        const std::string top = header.begin()->string();
        // Angled headers are checked only for a wx top folder, and only in files outside gui/.
        if (include.m_angled) {
            if (!gui && top == "wx") {
                faults.push_back("wxWidgets outside gui/: " + include.m_header);
            }
            continue;
        }
        // Quoted headers outside the layer folders, such as support/ or bare same-folder names,
        // are not judged.
        if (kAllowedIncludes.count(top) == 0) {
            continue;
        }
        // Example: viewer may not include engine/x.h, because viewer's list skips engine and
        // netservices.
        if (std::find(allowed.begin(), allowed.end(), top) == allowed.end()) {
            faults.push_back("a higher layer: " + include.m_header);
        } else if (!gui && InGuiFolder(header)) {
            faults.push_back("a window header outside gui/: " + include.m_header);
        }
    }
    return faults;
}

TEST(SourceLayers, NoFileIncludesAHigherLayerOrWindowsOutsideGui) {
    std::vector<std::string> folders;
    for (const auto& [folder, allowed] : kAllowedIncludes) {
        folders.push_back(folder);
    }
    // An empty file list would otherwise pass with nothing checked.
    const std::vector<fs::path> files = qm::test::SourceFiles(folders);
    ASSERT_FALSE(files.empty());
    for (const fs::path& file : files) {
        for (const std::string& fault : LayerFaults(file)) {
            ADD_FAILURE() << file << " includes " << fault;
        }
    }
}

} // namespace
