#pragma once

#include "settings/gui/property_sheet.h"

#include <functional>
#include <string>

class CProgPropHttpServer;
class CProgPropMultiView;
class CProgPropTaskbar;

// What the program settings act on once applied; the program gives the application's, tests
// their own.
struct ProgramSettingsTargets {
    // The main frame reads the tray settings again.
    std::function<void()> reloadTaskbar;
    // The running web server goes; when enabled a new one is made from the stored settings.
    std::function<void(bool enabled)> restartHttpServer;
};

// The program settings: the tray icon, the web server and the multiview layout, in this order.
class CProgPropSheed : public CPropertySheet {
public:
    static constexpr int kTaskbarPage = 0;
    static constexpr int kHttpServerPage = 1;
    static constexpr int kMultiViewPage = 2;

    CProgPropSheed(const std::string& caption, wxWindow* parent, int firstPage,
                   const ProgramSettingsTargets& targets);
    ~CProgPropSheed() override;

    // The manual's page of the active page, opened by the desktop's default program; the Help
    // button and F1 lead here.
    void ShowHelp() override;

    CProgPropTaskbar* m_taskbarPage;
    CProgPropHttpServer* m_httpServerPage;
    CProgPropMultiView* m_multiViewPage;
};
