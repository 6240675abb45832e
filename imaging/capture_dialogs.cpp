#include "imaging/capture_dialogs.h"

namespace {

CCaptureDialogs* g_dialogs = nullptr;

} // namespace

CCaptureDialogs* GetCaptureDialogs() {
    return g_dialogs;
}

void SetCaptureDialogs(CCaptureDialogs* dialogs) {
    g_dialogs = dialogs;
}
