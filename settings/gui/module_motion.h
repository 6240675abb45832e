#pragma once

#include "settings/gui/module.h"

// "Motion Detection": detection on or off, fixed or self-adjusting thresholds for activity and
// inactivity, check period, consecutive motions, inactivity time and display mode, with the live
// level and two coloured indicators. While it is on show the camera runs, detecting motion
// without alarms.
class CModuleMotion : public CModule {
public:
    static constexpr int kTemplateId = 171;
    static constexpr int kBlockId = 1012;

    CModuleMotion() : CModule(kTemplateId) { m_updating = true; }

    std::string GetModulName() override;
    void GetBlockIds(std::vector<int>& ids) override;
    BOOL InitModule() override;
    void OnInitialUpdate() override;
    void OnUpdate() override;
    void OnSettingChanged() override;
    void OnActivateView(bool activate) override;
    void OnDisplayModeChanged();
    // The capture window's motion level of its last check.
    virtual void OnMotionValues(DWORD level);

    DWORD GetLastLevel() const { return m_level; }

protected:
    void CreateControls(wxBoxSizer& page) override;

private:
    void EnableControls();
    void PaintIndicator(wxWindow& indicator, bool activity);

    DWORD m_level = 0;
};
