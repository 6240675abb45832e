/*
 * Implements CCaptureDialogs with the wx format, controls and tuner dialogs, each shown modally
 * over the focused top-level window, or else the app's top window. The HWND each method receives
 * is ignored. The format and tuner dialogs copy their result into the caller's choice only on OK.
 */
#include "imaging/gui/capture_dialogs_wx.h"

#include "imaging/gui/capture_controls_dlg.h"
#include "imaging/gui/capture_format_dlg.h"
#include "imaging/gui/capture_tuner_dlg.h"

#include <wx/app.h>
#include <wx/window.h>

namespace qm::gui {
namespace {

// A window handle names no wx window here; the dialog belongs to the window the user works in.
wxWindow* DialogOwner() {
    if (wxWindow* focus = wxWindow::FindFocus()) {
        return wxGetTopLevelParent(focus);
    }
    return wxTheApp ? wxTheApp->GetTopWindow() : nullptr;
}

class WxCaptureDialogs final : public CCaptureDialogs {
public:
    BOOL ShowFormatDialog(HWND, CCaptureDevice& device, CCaptureFormatChoice& choice) override {
        CCaptureFormatDlg dialog(DialogOwner(), device, choice);
        if (dialog.ShowModal() != wxID_OK) {
            return FALSE;
        }
        choice = dialog.GetChoice();
        return TRUE;
    }

    BOOL ShowControlsDialog(HWND, CCaptureDevice& device, bool inputChoice) override {
        CCaptureControlsDlg dialog(DialogOwner(), device, inputChoice);
        // The controls dialog changes the device while the user works, so nothing is copied back
        // here.
        return dialog.ShowModal() == wxID_OK ? TRUE : FALSE;
    }

    BOOL ShowTunerDialog(HWND, CCaptureDevice&, CCaptureTunerChoice& choice) override {
        CCaptureTunerDlg dialog(DialogOwner(), choice);
        if (dialog.ShowModal() != wxID_OK) {
            return FALSE;
        }
        choice = dialog.GetChoice();
        return TRUE;
    }
};

} // namespace

CCaptureDialogs& GetWxCaptureDialogs() {
    // One instance for the program, created on the first call.
    static WxCaptureDialogs dialogs;
    return dialogs;
}

} // namespace qm::gui
