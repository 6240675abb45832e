#pragma once

#include "settings/gui/module.h"

class CScheduleEditor;

// "Time Scheduled On/Off": the schedule editor on a working copy of the camera's schedule;
// Apply replaces the camera's schedule with it. A page never shown has no working copy and
// changes nothing.
class CModuleTimeSwitch : public CModule {
public:
    static constexpr int kTemplateId = 183;
    static constexpr int kBlockId = 1024;

    CModuleTimeSwitch() : CModule(kTemplateId) {}

    std::string GetModulName() override;
    void GetBlockIds(std::vector<int>& ids) override;
    BOOL InitModule() override;
    // A working copy is made again from the camera's schedule, which the camera settings sheet
    // may have replaced.
    void OnUpdate() override;
    void ApplyToDocument() override;
    // The time edits of the chosen entry take only times of the day, as the sheet's page does.
    bool TakeCounts() const override;

    bool HasWorkingCopy() const { return m_hasWorkingCopy; }
    CScheduleEditor* GetEditor() const { return m_editor; }

protected:
    void CreateControls(wxBoxSizer& page) override;

private:
    CScheduleEditor* m_editor = nullptr;
    bool m_hasWorkingCopy = false;
};
