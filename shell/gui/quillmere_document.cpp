/*
 * Binds each camera (a CQuillmereDoc) to the class library's document/view framework.
 * CQuillmereDocument owns one camera, forwards new, open, save and modified calls to it and copies
 * its own readable name into the camera's title after each of these. CQuillmereView gives each
 * view a child frame. A file-wide list of live documents lets FromCamera map a camera back to its
 * document. A close may be put off through PutOffClose, and a save prompt left unanswered ends in
 * a recovery copy rather than lost changes.
 */
#include "shell/gui/quillmere_document.h"

#include "engine/error_log.h"
#include "platform/registry_store.h"
#include "platform/string_ids.h"
#include "platform/string_table.h"
#include "platform/system_error_text.h"
#include "shell/gui/child_frame.h"
#include "shell/gui/close_rule.h"
#include "shell/recovery_copies.h"

#include <algorithm>
#include <cerrno>
#include <vector>
#include <wx/filename.h>
#include <wx/weakref.h>

wxIMPLEMENT_DYNAMIC_CLASS(CQuillmereDocument, wxDocument);
wxIMPLEMENT_DYNAMIC_CLASS(CQuillmereView, wxView);

namespace {

// The constructor adds each document and the destructor removes it, so FromCamera only sees
// documents still alive.
std::vector<CQuillmereDocument*> g_documents;

} // namespace

CQuillmereDocument::CQuillmereDocument() : m_camera(std::make_unique<CQuillmereDoc>()) {
    g_documents.push_back(this);
}

CQuillmereDocument::~CQuillmereDocument() {
    std::erase(g_documents, this);
}

// Linear search by the address of the owned camera; nullptr when no live document owns it.
CQuillmereDocument* CQuillmereDocument::FromCamera(const CCameraContext* camera) {
    auto found =
        std::find_if(g_documents.begin(), g_documents.end(),
                     [camera](CQuillmereDocument* doc) { return doc->m_camera.get() == camera; });
    return found == g_documents.end() ? nullptr : *found;
}

void CQuillmereDocument::TakeTitle() {
    m_camera->SetTitle(GetUserReadableName().utf8_string());
}

bool CQuillmereDocument::OnNewDocument() {
    if (!wxDocument::OnNewDocument()) {
        return false;
    }
    TakeTitle();
    if (!m_camera->OnNewDocument()) {
        return false;
    }
    // The change count at creation lets OnSaveModified tell a camera left as made from an edited
    // one.
    m_changesWhenMade = m_camera->GetChangeCount();
    return true;
}

bool CQuillmereDocument::OnOpenDocument(const wxString& file) {
    // The title first: the camera's folder templates and page expand it while it opens.
    SetFilename(file, false);
    SetTitle(wxFileName(file).GetFullName());
    TakeTitle();
    return wxDocument::OnOpenDocument(file);
}

bool CQuillmereDocument::DoOpenDocument(const wxString& file) {
    if (!m_camera->OnOpenDocument(file.utf8_string())) {
        return false;
    }
    m_changesWhenMade = m_camera->GetChangeCount();
    return true;
}

bool CQuillmereDocument::DoSaveDocument(const wxString& file) {
    if (!m_camera->OnSaveDocument(file.utf8_string())) {
        return false;
    }
    SetTitle(wxFileName(file).GetFullName());
    TakeTitle();
    return true;
}

bool CQuillmereDocument::IsModified() const {
    return m_camera->IsModified() != FALSE;
}

void CQuillmereDocument::Modify(bool modified) {
    m_camera->SetModifiedFlag(modified ? TRUE : FALSE);
    wxDocument::Modify(modified);
}

bool CQuillmereDocument::Close() {
    // When PutOffClose takes the close, false is returned now and the lambda closes the document
    // later; the weak reference turns that into nothing if the document was deleted meanwhile.
    if (PutOffClose(this, [document = wxWeakRef<wxDocument>(this)] {
            if (document && document->GetDocumentManager()) {
                document->GetDocumentManager()->CloseDocument(document.get());
            }
        })) {
        return false;
    }
    return wxDocument::Close();
}

bool CQuillmereDocument::OnSaveModified() {
    // A camera as it was made, such as the one a first start makes itself, holds nothing to lose.
    if (IsModified() && IsUnwatchedClose() && m_camera->GetChangeCount() == m_changesWhenMade) {
        Modify(false);
        return true;
    }
    // Made before the base class asks, so it can report afterwards whether the question was
    // answered.
    const CSavePrompt prompt;
    if (wxDocument::OnSaveModified()) {
        return true;
    }
    // An answered refusal keeps the document open; only an unanswered prompt goes on to the
    // recovery copy, and the close then proceeds.
    if (!prompt.Unanswered()) {
        return false;
    }
    KeepRecoveryCopy();
    Modify(false);
    return true;
}

// Beside the camera file, never over it; where that folder takes no file, and for a camera
// without one, in the settings folder. The next start tells where.
void CQuillmereDocument::KeepRecoveryCopy() {
    const std::string file = m_camera->GetPathName();
    const std::string title = GetUserReadableName().utf8_string();
    const std::filesystem::path settings =
        qm::RegistryStore::FilePath(qm::RegistryRoot::CurrentUser).parent_path();
    std::filesystem::path copy = FreeRecoveryCopyName(file, title, settings);
    // Cleared before each attempt so the logged system text belongs to that attempt's failure.
    errno = 0;
    bool saved = m_camera->SaveCopy(copy.string()) != FALSE;
    if (!saved && !file.empty()) {
        // An empty file name sends the second try to the settings folder.
        copy = FreeRecoveryCopyName({}, title, settings);
        errno = 0;
        saved = m_camera->SaveCopy(copy.string()) != FALSE;
    }
    const std::string camera = file.empty() ? title : file;
    if (!saved) {
        WriteErrorLog(qm::FormatString(IDS_CHANGES_NOT_RECOVERED, camera.c_str(),
                                       copy.string().c_str(),
                                       GetSystemErrorText(static_cast<DWORD>(errno)).c_str()));
        return;
    }
    RecordRecoveryCopy({camera, copy.string()});
}

bool CQuillmereView::OnCreate(wxDocument* doc, long) {
    auto* document = static_cast<CQuillmereDocument*>(doc);
    // The view keeps the frame so OnClose can release its camera.
    m_frame = new CChildFrame(*document, this);
    SetFrame(m_frame);
    m_frame->Show();
    return true;
}

// The frame itself goes with the view, which the class library deletes after this.
bool CQuillmereView::OnClose(bool deleteWindow) {
    if (!wxView::OnClose(deleteWindow)) {
        return false;
    }
    if (m_frame) {
        // The frame lets go of the camera before the class library deletes the view.
        m_frame->ReleaseCamera();
    }
    return true;
}
