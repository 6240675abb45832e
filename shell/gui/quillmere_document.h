#pragma once

#include "engine/quillmere_doc.h"

#include <memory>
#include <wx/docview.h>

class CChildFrame;

// The class library's document for one camera: it owns the camera's CQuillmereDoc, which knows
// nothing of windows, and forwards opening, saving, the title and the modified state to it.
class CQuillmereDocument : public wxDocument {
public:
    CQuillmereDocument();
    ~CQuillmereDocument() override;

    CQuillmereDoc& GetCamera() { return *m_camera; }
    // The document that owns a camera; null for a camera of no document.
    static CQuillmereDocument* FromCamera(const CCameraContext* camera);

    bool OnNewDocument() override;
    bool OnOpenDocument(const wxString& file) override;
    bool IsModified() const override;
    void Modify(bool modified) override;
    // Put off while another window's loop runs; the close comes again once it has returned.
    bool Close() override;
    // The one prompt a close waits for. A close nobody watches asks only for a camera changed
    // since it was made or opened, and keeps an unanswered camera's changes in a copy.
    bool OnSaveModified() override;

protected:
    bool DoSaveDocument(const wxString& file) override;
    bool DoOpenDocument(const wxString& file) override;

private:
    void TakeTitle();
    void KeepRecoveryCopy();

    std::unique_ptr<CQuillmereDoc> m_camera;
    unsigned m_changesWhenMade = 0;
    wxDECLARE_DYNAMIC_CLASS(CQuillmereDocument);
};

// The first view of a camera: it makes the camera window and takes it down before the camera
// goes, since the capture window works on the camera's settings.
class CQuillmereView : public wxView {
public:
    bool OnCreate(wxDocument* doc, long flags) override;
    bool OnClose(bool deleteWindow) override;
    void OnDraw(wxDC*) override {}

    CChildFrame* GetChildFrame() const { return m_frame; }

private:
    CChildFrame* m_frame = nullptr;
    wxDECLARE_DYNAMIC_CLASS(CQuillmereView);
};
