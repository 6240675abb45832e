#include "shell/gui/program_wiring.h"

#include "engine/gui/capture_wnd.h"
#include "imaging/capture_dialogs.h"
#include "imaging/gui/avi_options_dlg.h"
#include "imaging/gui/capture_dialogs_wx.h"
#include "netservices/html_page_builder.h"
#include "netservices/network_transports.h"

namespace qm {
namespace {

std::string ReplacePageKeywords(CQuillmereDoc* doc, const std::string& text,
                                const CImageEntry* record) {
    CHtmlPageBuilder builder(doc);
    return builder.ReplaceKeywords(text, record);
}

} // namespace

void WireProgram(const ProgramServices& services) {
    EngineServices engine = services;
    if (services.dialUpManager) {
        engine.transports = MakeNetworkTransports(*services.dialUpManager);
    }
    if (!engine.keywordExpander) {
        engine.keywordExpander = ReplacePageKeywords;
    }
    WireEngine(engine);

    if (services.aviOptionsDialog) {
        InstallAviOptionsDialog(services.aviOptionsDialog);
    } else {
        gui::InstallAviOptionsDialog();
    }
    CCaptureWnd::SetMultiviewWindow(services.multiviewWindow);
    SetCaptureDialogs(services.captureDialogs ? services.captureDialogs
                                              : &gui::GetWxCaptureDialogs());
}

void UnwireProgram() {
    SetCaptureDialogs(nullptr);
    CCaptureWnd::SetMultiviewWindow(nullptr);
    InstallAviOptionsDialog({});
    UnwireEngine();
}

} // namespace qm
