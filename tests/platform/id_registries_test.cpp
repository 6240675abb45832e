/*
 * Checks, by reading the program's sources, that each id family is defined only in its registry
 * header and that the numbers inside each registry fit together. Definitions turns a file into
 * name and value pairs by matching the lines that mention constexpr or #define against a regex
 * that DefinitionLine builds from a family's name pattern. The tests after the first pick families
 * out of kRegistries by position, so that table's order matters. The message tests also read
 * qm::kWindowMessages, and the string test reads the .txt files of the resources/strings folder.
 */
#include "engine/command_ids.h"
#include "platform/window_messages.h"
#include "support/source_tree.h"
#include "support/temp_dir.h"

#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <map>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

// Quillmere's folders; Orlendis (viewer/) keeps ids of its own that may overlap these.
const std::vector<std::string> kQuillmereFolders{"platform",    "imaging", "engine",
                                                 "netservices", "shell",   "settings"};

// One constant as found; m_value is the raw text after the name, so '0x10' and '16' count as
// different values.
struct Definition {
    std::string m_name;
    std::string m_value;
    fs::path m_file;
};

// A line that defines a constant whose name matches the pattern: the name, then its value.
std::regex DefinitionLine(const std::string& namePattern) {
    // Group 1 is the whole name, cut at a word boundary, and group 2 runs from after an optional
    // '=' to the first semicolon, so 'constexpr int ID_OPEN = 5;' gives ID_OPEN and 5; only one
    // type word fits after constexpr.
    return std::regex("\\s*(?:constexpr\\s+\\w+\\s+|#define\\s+)(" + namePattern +
                      ")\\b\\s*=?\\s*([^;]*).*");
}

// Lines are tested one at a time, and the substring check spares the regex on most of them.
std::vector<Definition> Definitions(const fs::path& file, const std::regex& definition) {
    std::istringstream text(qm::test::ReadSourceFile(file));
    std::vector<Definition> found;
    std::string line;
    std::smatch match;
    while (std::getline(text, line)) {
        if ((line.find("constexpr") != std::string::npos ||
             line.find("#define") != std::string::npos) &&
            std::regex_match(line, match, definition)) {
            found.push_back({match[1].str(), match[2].str(), file});
        }
    }
    return found;
}

// m_file has the form SourceFiles returns, since the first test compares the two paths directly.
struct Registry {
    const char* m_kind;
    const char* m_namePattern;
    const char* m_file;
};

// Later tests use entry 0 for messages, 1 for commands and 2 for strings.
const Registry kRegistries[] = {
    // WM_USER and WM_APP are where the programs' own numbers start, not messages.
    {"window message", "UM_\\w+|WM_(?!USER\\b|APP\\b)\\w+", "platform/window_messages.h"},
    {"command id", "ID_\\w+", "engine/command_ids.h"},
    {"string id", "IDS_\\w+", "platform/string_ids.h"},
    {"source type", "k\\w*SourceType", "imaging/image_source_settings.h"},
};

// A match in any file but the family's registry fails, with its name and file.
TEST(IdRegistries, EveryIdIsDefinedOnlyInItsRegistry) {
    const std::vector<fs::path> files = qm::test::SourceFiles(kQuillmereFolders);
    for (const Registry& registry : kRegistries) {
        SCOPED_TRACE(registry.m_kind);
        const std::regex definitionLine = DefinitionLine(registry.m_namePattern);
        for (const fs::path& file : files) {
            for (const Definition& definition : Definitions(file, definitionLine)) {
                EXPECT_EQ(file, fs::path(registry.m_file))
                    << definition.m_name << " is defined outside its registry, in " << file;
            }
        }
    }
}

// Only commands and string ids are checked; values compare as text, and a second name for one
// value fails, quoting the name that emplace kept.
TEST(IdRegistries, NoNumberHasTwoNamesWithinARegistry) {
    for (const Registry& registry : {kRegistries[1], kRegistries[2]}) {
        std::map<std::string, std::string> nameOfValue;
        for (const Definition& definition :
             Definitions(registry.m_file, DefinitionLine(registry.m_namePattern))) {
            auto [known, added] = nameOfValue.emplace(definition.m_value, definition.m_name);
            EXPECT_TRUE(added) << registry.m_kind << " " << definition.m_value << " is both "
                               << known->second << " and " << definition.m_name;
        }
    }
}

// wx refuses menu ids from 0x7FFF up: each command's alias lies below, is its own, and turns back
// into the command.
TEST(IdRegistries, EachCommandHasAnAliasOfItsOwnThatWxTakes) {
    std::map<int, std::string> nameOfAlias;
    for (const Definition& definition :
         Definitions(kRegistries[1].m_file, DefinitionLine(kRegistries[1].m_namePattern))) {
        // std::stoi reads the value as a decimal number.
        const int command = std::stoi(definition.m_value);
        const int alias = MenuIdOf(command);
        EXPECT_GT(alias, 0) << definition.m_name;
        EXPECT_LT(alias, 0x7FFF) << definition.m_name;
        EXPECT_EQ(CommandIdOf(alias), command) << definition.m_name;
        // The map catches two commands whose aliases coincide.
        auto [known, added] = nameOfAlias.emplace(alias, definition.m_name);
        EXPECT_TRUE(added) << definition.m_name << " and " << known->second << " have one menu id";
    }
}

// Each listed message needs a nonzero receiver mask; names in the table without a definition are
// not checked.
TEST(IdRegistries, EveryMessageIsListedWithItsReceivers) {
    std::set<std::string> listed;
    for (const qm::WindowMessage& message : qm::kWindowMessages) {
        listed.insert(message.m_name);
        EXPECT_NE(message.m_receivers, 0u) << message.m_name;
    }
    for (const Definition& definition :
         Definitions(kRegistries[0].m_file, DefinitionLine(kRegistries[0].m_namePattern))) {
        EXPECT_EQ(listed.count(definition.m_name), 1u)
            << definition.m_name << " is missing from the table of messages";
    }
}

// Each pair is compared once: masks 0b01 and 0b10 may share a number, but 0b01 and 0b11 may not,
// nor may any pair where one mask includes qm::kAnyWindow.
TEST(IdRegistries, AMessageNumberReachesEachWindowOnce) {
    const auto& messages = qm::kWindowMessages;
    for (auto first = std::begin(messages); first != std::end(messages); ++first) {
        for (auto second = first + 1; second != std::end(messages); ++second) {
            if (first->m_number != second->m_number) {
                continue;
            }
            const unsigned both = first->m_receivers & second->m_receivers;
            const bool anyWindow = ((first->m_receivers | second->m_receivers) & qm::kAnyWindow);
            EXPECT_TRUE(both == 0 && !anyWindow)
                << first->m_name << " and " << second->m_name << " share " << first->m_number
                << " for one window";
        }
    }
}

// The table's texts by id, from every file of the program's string folder.
std::map<unsigned, std::vector<std::string>> StringTable() {
    // Only digits, one tab and then text make an entry; entries from all files collect under their
    // id, so an id repeated within or across files gets two texts.
    const std::regex entryLine("(\\d+)\\t(.*)");
    std::map<unsigned, std::vector<std::string>> texts;
    for (const auto& entry : fs::directory_iterator(qm::test::SourceDir() / "resources/strings")) {
        if (entry.path().extension() != ".txt") {
            continue;
        }
        std::ifstream file(entry.path());
        std::string line;
        while (std::getline(file, line)) {
            std::smatch match;
            if (std::regex_match(line, match, entryLine)) {
                texts[std::stoul(match[1].str())].push_back(match[2].str());
            }
        }
    }
    return texts;
}

// Ids in the files without a constant pass; each IDS_ value, read with stoul, must have a text.
TEST(IdRegistries, EveryStringIdHasExactlyOneText) {
    const auto table = StringTable();
    for (const auto& [id, texts] : table) {
        EXPECT_EQ(texts.size(), 1u) << "string " << id << " has " << texts.size() << " texts";
    }
    for (const Definition& definition :
         Definitions(kRegistries[2].m_file, DefinitionLine(kRegistries[2].m_namePattern))) {
        const unsigned id = std::stoul(definition.m_value);
        EXPECT_EQ(table.count(id), 1u) << definition.m_name << " (" << id << ") has no text";
    }
}

} // namespace
