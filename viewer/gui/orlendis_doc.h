#pragma once

#include "viewer/orlendis_doc_data.h"

#include <wx/docview.h>

// One viewer window's document: the connection to one camera, kept in a ".olv" file with the
// window's normal rectangle.
class COrlendisDoc : public wxDocument, public qm::OrlendisDocData {
public:
    COrlendisDoc() = default;

    bool OnNewDocument() override;
    // Storing takes the main window's normal rectangle; loading moves the window to the one
    // stored (when it is on a screen). False for a damaged file or a password that cannot be
    // sealed.
    bool Serialize(qm::CArchive& archive);
    void SetModifiedFlag(bool modified = true) { Modify(modified); }

    static constexpr std::size_t kMaxFileSize = 256 * 1024;

protected:
    bool DoSaveDocument(const wxString& file) override;
    bool DoOpenDocument(const wxString& file) override;

private:
    wxDECLARE_DYNAMIC_CLASS(COrlendisDoc);
};
