#pragma once

#include "settings/gui/module.h"

// A program-wide item whose settings live in the program settings sheet ("Taskbar Icon",
// "HTML Server", "Multiview"): its page says so and opens the sheet, so that the item, like every
// other, shows a page of its own.
class CModuleProgramLink : public CModule {
public:
    static constexpr int IDC_OPEN_SHEET = 1001;

protected:
    void CreateControls(wxBoxSizer& page) override;
};
