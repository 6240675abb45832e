#pragma once

#include "engine/schedule_entry.h"
#include "settings/gui/module.h"

#include <memory>
#include <vector>

// "Time Scheduled On/Off": edits a working copy of the camera's schedule; Apply replaces the
// camera's schedule with it. A page never shown has no working copy and changes nothing.
class CModuleTimeSwitch : public CModule {
public:
    static constexpr int kTemplateId = 183;
    static constexpr int kBlockId = 1024;

    CModuleTimeSwitch() : CModule(kTemplateId) {}

    std::string GetModulName() override;
    void GetBlockIds(std::vector<int>& ids) override;
    BOOL InitModule() override;
    void ApplyToDocument() override;

    bool HasWorkingCopy() const { return m_hasWorkingCopy; }
    std::vector<std::unique_ptr<CScheduleEntry>>& GetWorkingCopy() { return m_entries; }

protected:
    void CreateControls(wxBoxSizer& page) override;

private:
    void FillList();

    std::vector<std::unique_ptr<CScheduleEntry>> m_entries;
    bool m_hasWorkingCopy = false;
};
