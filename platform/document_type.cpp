#include "platform/document_type.h"

#include "platform/child_process.h"
#include "platform/text_escape.h"
#include "platform/whole_file.h"
#include "platform/xdg_folders.h"

#include <chrono>
#include <filesystem>
#include <fstream>
#include <sstream>

namespace qm {
namespace {

namespace fs = std::filesystem;

constexpr auto kMimeUpdateTimeout = std::chrono::seconds(60);

fs::path MimeFolder() {
    return XdgDataHome() / "mime";
}

void UpdateMimeDatabase() {
    if (!FindProgram("update-mime-database").empty()) {
        RunChildProcess({"update-mime-database", MimeFolder().string()}, "", kMimeUpdateTimeout);
    }
}

} // namespace

void RegisterDocumentType(const DocumentType& type) {
    fs::path packages = MimeFolder() / "packages";
    std::ostringstream package;
    package << "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
            << "<mime-info xmlns=\"http://www.freedesktop.org/standards/shared-mime-info\">\n"
            << "  <mime-type type=\"" << EscapeMarkup(type.mimeType) << "\">\n"
            << "    <comment>" << EscapeMarkup(type.comment) << "</comment>\n"
            << "    <glob pattern=\"*" << EscapeMarkup(type.extension) << "\"/>\n"
            << "  </mime-type>\n"
            << "</mime-info>\n";
    // The programs register at every start: an unchanged package whose database was built
    // needs no rebuild.
    std::string stored;
    std::error_code error;
    if (ReadFileBytes((packages / type.packageFile).string(), stored) && stored == package.str() &&
        fs::exists(MimeFolder() / "mime.cache", error)) {
        return;
    }
    fs::create_directories(packages, error);
    std::ofstream(packages / type.packageFile) << package.str();
    UpdateMimeDatabase();
}

void UnregisterDocumentType(const std::string& packageFile) {
    fs::path packages = MimeFolder() / "packages";
    std::error_code error;
    if (!fs::remove(packages / packageFile, error)) {
        return;
    }
    if (fs::is_empty(packages, error) && !error) {
        // Without any package the user's database holds nothing but what the tool generated
        // from ours. A link in its place is not ours to follow.
        if (!fs::is_symlink(MimeFolder(), error)) {
            fs::remove_all(MimeFolder(), error);
        }
    } else {
        UpdateMimeDatabase();
    }
}

} // namespace qm
