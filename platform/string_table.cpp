/*
 * Maps numeric ids to texts read from the .txt files of a folder, loading them once on the first
 * lookup after start-up or after the folder or overlay changes. A line is blank, a # comment, or
 * decimal digits, a tab and a text with backslash escapes. An overlay catalog is laid over the
 * folder's texts, so its entries win. One mutex guards all of this shared state.
 */
#include "platform/string_table.h"

#include <cctype>
#include <fstream>
#include <mutex>
#include <unistd.h>
#include <unordered_map>

namespace qm {
namespace {

std::mutex g_mutex;
std::filesystem::path g_folder;
bool g_loaded = false;
std::unordered_map<UINT, std::string> g_texts;

std::string Unescape(const std::string& text) {
    std::string result;
    result.reserve(text.size());
    for (size_t i = 0; i < text.size(); ++i) {
        // A backslash that ends the text is kept as written.
        if (text[i] != '\\' || i + 1 == text.size()) {
            result += text[i];
            continue;
        }
        switch (text[++i]) {
        case 'n':
            result += '\n';
            break;
        case 'r':
            result += '\r';
            break;
        case 't':
            result += '\t';
            break;
        default:
            result += text[i];
            break;
        }
    }
    return result;
}

std::unordered_map<UINT, std::string> g_overlay;

// The entries of a file; false when a line is neither a comment nor an entry.
bool ReadEntries(const std::filesystem::path& file, std::unordered_map<UINT, std::string>& texts) {
    std::ifstream in(file);
    if (!in) {
        return false;
    }
    bool whole = true;
    std::string line;
    while (std::getline(in, line)) {
        if (line.empty() || line[0] == '#') {
            continue;
        }
        size_t tab = line.find('\t');
        size_t digits = 0;
        while (digits < line.size() && std::isdigit(static_cast<unsigned char>(line[digits]))) {
            ++digits;
        }
        // "12\tHi" gives id 12; "12a\tHi" is refused because the digits stop before the tab; at
        // most nine digits keep std::stoul from overflowing.
        if (tab == std::string::npos || digits == 0 || digits != tab || digits > 9) {
            whole = false;
            continue;
        }
        // A repeated id replaces the earlier text.
        texts[static_cast<UINT>(std::stoul(line.substr(0, tab)))] = Unescape(line.substr(tab + 1));
    }
    return whole;
}

void LoadFile(const std::filesystem::path& file) {
    ReadEntries(file, g_texts);
}

void LoadAll() {
    std::filesystem::path folder =
        g_folder.empty() ? std::filesystem::path(ProgramFolder()) / "strings" : g_folder;
    std::error_code error;
    // With the error-code overload, a missing folder yields no entries instead of an exception.
    for (const auto& entry : std::filesystem::directory_iterator(folder, error)) {
        if (entry.path().extension() == ".txt") {
            LoadFile(entry.path());
        }
    }
    // Copied last, so the overlay replaces folder texts that have the same id.
    for (const auto& [id, text] : g_overlay) {
        g_texts[id] = text;
    }
    g_loaded = true;
}

} // namespace

std::string LoadString(UINT id) {
    std::lock_guard lock(g_mutex);
    if (!g_loaded) {
        LoadAll();
    }
    auto found = g_texts.find(id);
    return found == g_texts.end() ? std::string() : found->second;
}

void SetStringTableFolder(const std::filesystem::path& folder) {
    std::lock_guard lock(g_mutex);
    g_folder = folder;
    // The next LoadString rereads everything from the new folder.
    g_texts.clear();
    g_loaded = false;
}

bool SetStringOverlay(const std::filesystem::path& catalog) {
    // The catalog is read before the lock is taken. A catalog with any malformed line is refused
    // whole and the previous overlay stays. An empty path clears the overlay.
    std::unordered_map<UINT, std::string> texts;
    if (!catalog.empty() && !ReadEntries(catalog, texts)) {
        return false;
    }
    std::lock_guard lock(g_mutex);
    g_overlay = std::move(texts);
    g_texts.clear();
    g_loaded = false;
    return true;
}

std::string ProgramFolder() {
    // Computed once: the executable's directory from /proc/self/exe, or the current directory when
    // that link cannot be read, always ending in a slash.
    static const std::string folder = [] {
        std::error_code error;
        std::filesystem::path exe = std::filesystem::read_symlink("/proc/self/exe", error);
        std::string path =
            error ? std::filesystem::current_path().string() : exe.parent_path().string();
        if (path.empty() || path.back() != '/') {
            path += '/';
        }
        return path;
    }();
    return folder;
}

} // namespace qm
