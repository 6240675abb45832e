#include "viewer/gui/orlendis_doc.h"

#include "platform/atomic_file.h"
#include "viewer/gui/main_frame.h"

#include <fstream>
#include <iterator>
#include <wx/app.h>
#include <wx/intl.h>
#include <wx/log.h>

wxIMPLEMENT_DYNAMIC_CLASS(COrlendisDoc, wxDocument);

namespace {

CMainFrame* MainFrame() {
    return dynamic_cast<CMainFrame*>(wxTheApp ? wxTheApp->GetTopWindow() : nullptr);
}

} // namespace

bool COrlendisDoc::OnNewDocument() {
    if (!wxDocument::OnNewDocument()) {
        return false;
    }
    static_cast<qm::OrlendisDocData&>(*this) = qm::OrlendisDocData();
    // An opened file updates its views itself; a new document starts its view here.
    UpdateAllViews();
    return true;
}

bool COrlendisDoc::Serialize(qm::CArchive& archive) {
    CMainFrame* frame = MainFrame();
    if (archive.IsStoring()) {
        RECT window = frame ? frame->GetNormalRect() : RECT{};
        return Store(archive, window);
    }
    RECT window{};
    if (!Load(archive, window)) {
        return false;
    }
    if (frame) {
        frame->SetNormalRect(window);
    }
    return true;
}

bool COrlendisDoc::DoSaveDocument(const wxString& file) {
    qm::CArchive archive;
    bool saved = false;
    if (Serialize(archive)) {
        // The file holds the password, even if sealed: private to the user, also over a file
        // that was readable by others.
        qm::AtomicFile out(file.utf8_string(), {.privateToUser = true, .synced = true});
        saved = out.IsOpen() && out.Write(archive.Bytes().data(), archive.Bytes().size()) &&
                out.Commit();
    }
    if (!saved) {
        wxLogError(_("Failed to save document to the file \"%s\"."), file);
    }
    return saved;
}

bool COrlendisDoc::DoOpenDocument(const wxString& file) {
    std::ifstream in(file.utf8_string(), std::ios::binary);
    std::string bytes;
    if (in) {
        bytes.assign(std::istreambuf_iterator<char>(in), {});
    }
    if (!in.bad() && bytes.size() <= kMaxFileSize) {
        qm::CArchive archive(std::move(bytes));
        if (Serialize(archive)) {
            // The framework names the file to the views before it marks the document as one
            // from a file; the title bar should show the file's name at once.
            SetDocumentSaved(true);
            return true;
        }
    }
    wxLogError(_("Failed to read document from the file \"%s\"."), file);
    return false;
}
