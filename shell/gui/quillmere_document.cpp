#include "shell/gui/quillmere_document.h"

#include "shell/gui/child_frame.h"
#include "shell/gui/close_rule.h"

#include <algorithm>
#include <vector>
#include <wx/filename.h>
#include <wx/weakref.h>

wxIMPLEMENT_DYNAMIC_CLASS(CQuillmereDocument, wxDocument);
wxIMPLEMENT_DYNAMIC_CLASS(CQuillmereView, wxView);

namespace {

std::vector<CQuillmereDocument*> g_documents;

} // namespace

CQuillmereDocument::CQuillmereDocument() : m_camera(std::make_unique<CQuillmereDoc>()) {
    g_documents.push_back(this);
}

CQuillmereDocument::~CQuillmereDocument() {
    std::erase(g_documents, this);
}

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
    return m_camera->OnNewDocument() != FALSE;
}

bool CQuillmereDocument::OnOpenDocument(const wxString& file) {
    // The title first: the camera's folder templates and page expand it while it opens.
    SetFilename(file, false);
    SetTitle(wxFileName(file).GetFullName());
    TakeTitle();
    return wxDocument::OnOpenDocument(file);
}

bool CQuillmereDocument::DoOpenDocument(const wxString& file) {
    return m_camera->OnOpenDocument(file.utf8_string()) != FALSE;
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
    const CSavePrompt prompt;
    return wxDocument::OnSaveModified();
}

bool CQuillmereView::OnCreate(wxDocument* doc, long) {
    auto* document = static_cast<CQuillmereDocument*>(doc);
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
        m_frame->ReleaseCamera();
    }
    return true;
}
