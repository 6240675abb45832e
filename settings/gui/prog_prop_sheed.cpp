/*
 * Builds the program settings sheet from its three pages and opens the manual page that matches
 * the active page.
 */
#include "settings/gui/prog_prop_sheed.h"

#include "engine/manual_page.h"
#include "settings/gui/prog_prop_http_server.h"
#include "settings/gui/prog_prop_multi_view.h"
#include "settings/gui/prog_prop_taskbar.h"

#include <array>

namespace {

// Indexed by page position, so it must follow the order of the AddPage calls below and the
// kTaskbarPage to kMultiViewPage constants.
constexpr std::array<ManualPage, 3> kPageHelp = {ManualPage::kTaskbarIcon, ManualPage::kHttpServer,
                                                 ManualPage::kMultiview};

} // namespace

CProgPropSheed::CProgPropSheed(const std::string& caption, wxWindow* parent, int firstPage,
                               const ProgramSettingsTargets& targets)
    : CPropertySheet(parent, wxString::FromUTF8(caption), firstPage),
      m_taskbarPage(new CProgPropTaskbar(targets.reloadTaskbar)),
      m_httpServerPage(new CProgPropHttpServer(targets.restartHttpServer)),
      m_multiViewPage(new CProgPropMultiView) {
    AddPage(m_taskbarPage);
    AddPage(m_httpServerPage);
    AddPage(m_multiViewPage);
}

CProgPropSheed::~CProgPropSheed() {
    DestroyPages();
}

void CProgPropSheed::ShowHelp() {
    const int page = GetActiveIndex();
    // A negative index or one past the table opens the manual's contents.
    OpenManualPage(page >= 0 && page < static_cast<int>(kPageHelp.size()) ? kPageHelp[page]
                                                                          : ManualPage::kContents);
}
