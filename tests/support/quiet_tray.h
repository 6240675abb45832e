#pragma once

#include "shell/gui/tray_icon_window.h"

#include <string>

namespace qm::test {

// A notification area that shows nothing, for main frames built by tests.
class QuietTray : public CTrayMenuHost {
public:
    BOOL Add(int, const std::string&) override { return TRUE; }
    BOOL Modify(int) override { return TRUE; }
    BOOL Remove() override { return TRUE; }
    void PopupMenu(wxMenu&) override {}
};

} // namespace qm::test
