#pragma once

#include "platform/win_types.h"

#include <wx/string.h>

class wxWindow;

// Asks the user for a folder. The desktop's folder dialog has no hooks for its opening or its
// selection changes, so OnInitialized runs before the dialog opens (where the initial folder is
// set) and OnSelChanged is not called; the chosen path has no length limit.
class CFolderBrowser {
public:
    // Folders of the file system only, and a status line: as the callers always ask.
    static constexpr UINT BIF_RETURNONLYFSDIRS = 0x0001;
    static constexpr UINT BIF_STATUSTEXT = 0x0004;

    CFolderBrowser(wxWindow* owner, UINT titleId);
    virtual ~CFolderBrowser() = default;

    void SetOwner(wxWindow* owner);
    void SetTitle(const wxString& title);
    void SetFlags(UINT flags);

    // TRUE when a folder was chosen; GetPath gives it. FALSE on Cancel, and the path stays empty.
    BOOL DoBrowse();
    const wxString& GetPath() const { return m_path; }

    // While the dialog is open these are ignored; before it opens they set its folder and text.
    void SetSelection(const wxString& path);
    void SetStatusText(const wxString& text);

protected:
    virtual void OnInitialized() {}
    virtual void OnSelChanged(const wxString&) {}

private:
    wxWindow* m_owner;
    wxString m_title;
    UINT m_flags = 0;
    wxString m_path;
    wxString m_selection;
    bool m_open = false;
};

// A folder browser that opens at a given folder.
class CInitialFolderBrowser : public CFolderBrowser {
public:
    explicit CInitialFolderBrowser(wxWindow* owner, UINT titleId = 0);

    // One trailing "/" is dropped, except from the root "/" itself.
    void SetInitialFolder(const wxString& path);
    const wxString& GetInitialFolder() const { return m_initialFolder; }

protected:
    void OnInitialized() override;
    void OnSelChanged(const wxString& path) override;

private:
    wxString m_initialFolder;
};
