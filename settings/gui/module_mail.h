#pragma once

#include "settings/gui/module.h"

class wxCheckListBox;

// "Email Settings": controls that only enable one another; nothing entered is stored (the mail
// settings are edited on the camera settings sheet), but a change still marks the camera edited.
class CModuleMailSettings : public CModule {
public:
    static constexpr int kTemplateId = 178;
    CModuleMailSettings() : CModule(kTemplateId) {}

    std::string GetModulName() override;
    void OnInitialUpdate() override;
    void OnUpdate() override;
    void OnSettingChanged() override;

protected:
    void CreateControls(wxBoxSizer& page) override;

private:
    void EnableControls();
};

// "Dial Up Settings", under the program-wide group: bound to no camera, it does only what every
// page does.
class CModuleDialUp : public CModule {
public:
    static constexpr int kTemplateId = 182;
    CModuleDialUp() : CModule(kTemplateId) {}

    std::string GetModulName() override;

protected:
    void CreateControls(wxBoxSizer& page) override;
};
