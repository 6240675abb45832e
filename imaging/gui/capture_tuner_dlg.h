#pragma once

#include "imaging/capture_dialogs.h"

#include <wx/dialog.h>

class wxChoice;
class wxSpinCtrl;

// The tuner dialog: the channel plan and the channel.
class CCaptureTunerDlg : public wxDialog {
public:
    CCaptureTunerDlg(wxWindow* owner, const CCaptureTunerChoice& choice);

    CCaptureTunerChoice GetChoice() const;

private:
    wxChoice* m_plan = nullptr;
    wxSpinCtrl* m_channel = nullptr;
};
