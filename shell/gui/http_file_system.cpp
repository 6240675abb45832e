/*
 * Opens http and https locations for wxFileSystem. Each open downloads into a private temporary
 * file under fixed limits of time, size and redirects, reads the file back into memory and wraps
 * the bytes in a wxFSFile. The file's stream owns those bytes, and its MIME type is guessed from
 * the last address's extension. Install registers a single handler for the process.
 */
#include "shell/gui/http_file_system.h"

#include "platform/http_transfer.h"
#include "platform/private_temp_file.h"

#include <chrono>
#include <fstream>
#include <iterator>
#include <memory>
#include <wx/mimetype.h>
#include <wx/mstream.h>

namespace {

constexpr qm::TransferLimits kPageLimits{std::chrono::seconds(10), std::chrono::seconds(15),
                                         std::chrono::seconds(60),
                                         CHttpFileSystemHandler::kMaxBytes};
// Each transfer follows at most 5 redirects.
constexpr long kMaxRedirects = 5;

// A memory stream that owns the bytes it reads from.
class OwnedMemoryStream : public wxMemoryInputStream {
public:
    // The base stream points into the string before m_bytes takes the shared_ptr. Moving the
    // pointer leaves the string in place, so the data stays valid for as long as the stream lives.
    explicit OwnedMemoryStream(std::shared_ptr<std::string> bytes)
        : wxMemoryInputStream(bytes->data(), bytes->size()), m_bytes(std::move(bytes)) {}

private:
    std::shared_ptr<std::string> m_bytes;
};

// Query and fragment are cut off and the last path segment is used, so "/a/pic.png?v=2" gives the
// type of "pic.png". A segment without a dot, or with an unknown extension, is taken as HTML.
wxString MimeTypeOf(const wxString& location) {
    const wxString path = location.BeforeFirst('?').BeforeFirst('#');
    const wxString name = path.AfterLast('/');
    if (name.empty() || !name.Contains(".")) {
        return "text/html";
    }
    const wxString mime = wxFileSystemHandler::GetMimeTypeFromExt(name);
    return mime.empty() ? wxString("text/html") : mime;
}

} // namespace

bool CHttpFileSystemHandler::CanOpen(const wxString& location) {
    const wxString protocol = GetProtocol(location).Lower();
    return protocol == "http" || protocol == "https";
}

// A temporary file that cannot be made, a failed transfer or any status but 200 returns null,
// which the view treats as a location that cannot be opened.
wxFSFile* CHttpFileSystemHandler::OpenFile(wxFileSystem&, const wxString& location) {
    qm::PrivateTempFile file("qmhtml", ".tmp");
    if (!file.IsOpen()) {
        return nullptr;
    }
    qm::HttpTransfer transfer;
    transfer.url = location.utf8_string();
    transfer.maxRedirects = kMaxRedirects;
    transfer.limits = kPageLimits;
    const qm::HttpTransferResult result = qm::TransferToFile(transfer, file.Descriptor());
    if (!result.received || result.status != 200) {
        return nullptr;
    }
    std::ifstream in(file.Path(), std::ios::binary);
    auto bytes = std::make_shared<std::string>(std::istreambuf_iterator<char>(in),
                                               std::istreambuf_iterator<char>());
    // After redirects the address it ended at becomes the file's location, so relative links and
    // pictures on that page resolve against it.
    const wxString finalLocation =
        result.lastUrl.empty() ? location : wxString::FromUTF8(result.lastUrl);
    return new wxFSFile(new OwnedMemoryStream(std::move(bytes)), finalLocation,
                        MimeTypeOf(finalLocation), wxEmptyString, wxDateTime::Now());
}

// Later calls add nothing; wxFileSystem owns the added handler.
void CHttpFileSystemHandler::Install() {
    static bool installed = false;
    if (!installed) {
        installed = true;
        wxFileSystem::AddHandler(new CHttpFileSystemHandler);
    }
}
