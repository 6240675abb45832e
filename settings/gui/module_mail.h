#pragma once

#include "settings/gui/module_bound_page.h"
#include "settings/gui/number_edit.h"

#include <optional>

// "Email Settings": the mail an alarm sends, bound to the rows the camera settings sheet's mail
// page uses; the addresses and the test mail are on that page.
class CModuleMailSettings : public CModuleBoundPage {
public:
    static constexpr int kTemplateId = 178;
    static constexpr int kBlockId = 1020;
    static constexpr int IDC_SYSTEM_MAIL = 1058;
    static constexpr int IDC_SMTP = 1059;
    static constexpr int IDC_ATTACH = 1018;
    static constexpr int IDC_ATTACH_COUNT = 1173;
    CModuleMailSettings() : CModuleBoundPage(kTemplateId, {kBlockId}) {}

    std::string GetModulName() override;
    bool TakeCounts() const override;

protected:
    void CreateControls(wxBoxSizer& page) override;
    void EnableControls() override;
    void WriteOwnControls(const CCameraRecordSet& records) override;
    void ReadOwnControls(CCameraRecordSet& records) override;

private:
    // "Attach max": its own range, as on the sheet; attaching is on while there is a count.
    std::optional<CNumberEdit> m_attachCount;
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
