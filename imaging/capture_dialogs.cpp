/*
 * Keeps the program's installed capture dialogs in one file-scope hook, which GetCaptureDialogs
 * reads back.
 */
#include "imaging/capture_dialogs.h"

#include "platform/installed_hook.h"

namespace {

qm::InstalledHook<CCaptureDialogs*> g_dialogs;

} // namespace

CCaptureDialogs* GetCaptureDialogs() {
    return g_dialogs.Get();
}

void SetCaptureDialogs(CCaptureDialogs* dialogs) {
    g_dialogs.Install(dialogs);
}
