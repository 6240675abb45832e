#pragma once

#include <wx/dialog.h>

// The viewer's About box, which also tells how to connect to a Quillmere.
class CViewerAboutDlg : public wxDialog {
public:
    explicit CViewerAboutDlg(wxWindow* parent);
};
