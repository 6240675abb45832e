/*
 * Serves in-memory files through wx's virtual file system. CFetchedFiles adds bytes under its
 * prefix to one process-wide map and erases them all when it is destroyed, and the handler opens
 * map entries as memory streams. Each opened stream shares its bytes, so a file that is already
 * open stays readable after its page has gone.
 */
#include "shell/gui/fetched_file_system.h"

#include <wx/image.h>
#include <wx/mstream.h>

namespace {

constexpr char kProtocol[] = "qmfetched";

struct FetchedFile {
    std::shared_ptr<const std::string> bytes;
    wxString mimeType;
};

// Keys are full names, prefix plus file name; the map is sorted, so one page's files lie in one
// range.
std::map<std::string, FetchedFile>& Files() {
    static std::map<std::string, FetchedFile> files;
    return files;
}

// A memory stream that keeps the bytes it reads from, also after their page has gone.
class SharedMemoryStream : public wxMemoryInputStream {
public:
    explicit SharedMemoryStream(std::shared_ptr<const std::string> bytes)
        : wxMemoryInputStream(bytes->data(), bytes->size()), m_bytes(std::move(bytes)) {}

private:
    std::shared_ptr<const std::string> m_bytes;
};

// wx hands a location on with its "#anchor" cut off, but a location may still carry one.
std::string NameOf(const wxString& location) {
    return location.BeforeFirst('#').utf8_string();
}

} // namespace

bool CFetchedFileSystem::CanOpen(const wxString& location) {
    return GetProtocol(location) == kProtocol;
}

wxFSFile* CFetchedFileSystem::OpenFile(wxFileSystem&, const wxString& location) {
    const auto found = Files().find(NameOf(location));
    if (found == Files().end()) {
        return nullptr;
    }
    // The wxFSFile takes ownership of the new stream; the time given is the time of opening.
    return new wxFSFile(new SharedMemoryStream(found->second.bytes), location,
                        found->second.mimeType, GetAnchor(location), wxDateTime::Now());
}

// The pages' pictures are decoded by wx's image handlers, which nothing else installs.
void CFetchedFileSystem::Install() {
    // The handler is used on the GUI thread only, so a plain flag is enough to add it just once.
    static bool installed = false;
    if (!installed) {
        installed = true;
        wxFileSystem::AddHandler(new CFetchedFileSystem);
        wxInitAllImageHandlers();
    }
}

bool CFetchedFileSystem::Holds(const wxString& location) {
    return Files().count(NameOf(location)) != 0;
}

std::string CFetchedFiles::NewPrefix() {
    static unsigned long long pages = 0;
    // Counts up from 1, so the first page gets "qmfetched:1/".
    return std::string(kProtocol) + ":" + std::to_string(++pages) + "/";
}

CFetchedFiles::~CFetchedFiles() {
    auto& files = Files();
    // Erases the key range from the prefix up to the prefix plus byte 0xff. The trailing slash
    // keeps "qmfetched:10/" out of the range of "qmfetched:1/", since '/' sorts before '0'.
    files.erase(files.lower_bound(m_prefix), files.lower_bound(m_prefix + '\xff'));
}

void CFetchedFiles::Add(const std::string& name, std::string bytes, const wxString& mimeType) {
    // Adding a name again replaces its bytes; streams that are already open keep the old ones.
    Files()[m_prefix + name] =
        FetchedFile{std::make_shared<const std::string>(std::move(bytes)), mimeType};
}

wxString FetchedMimeType(const std::string& contentType, const std::string& address) {
    if (!contentType.empty()) {
        return wxString::FromUTF8(contentType);
    }
    // The query and anchor are cut off before the extension is read, so "/a/pic.png?x=1" gives
    // "pic.png".
    const wxString path = wxString::FromUTF8(address).BeforeFirst('?').BeforeFirst('#');
    const wxString name = path.AfterLast('/');
    // A name without a dot, or an address ending in a slash, is taken as HTML; so is an extension
    // wx does not know.
    if (name.empty() || !name.Contains(".")) {
        return "text/html";
    }
    const wxString mime = wxFileSystemHandler::GetMimeTypeFromExt(name);
    return mime.empty() ? wxString("text/html") : mime;
}
