#pragma once

#include "imaging/capture_dialogs.h"

namespace qm::gui {

// Our dialogs for the device sources: CCaptureFormatDlg, CCaptureControlsDlg, CCaptureTunerDlg,
// each owned by the program's active window.
CCaptureDialogs& GetWxCaptureDialogs();

} // namespace qm::gui
