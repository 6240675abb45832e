#pragma once

#include "settings/gui/module.h"

class CModulePreviewCtrl;
class CQuillmereDoc;

// "Add Title/Logo": the title stamped into pictures and the logo, with a preview of the current
// frame stamped; a click on the preview places the logo there.
class CModuleTitleLogo : public CModule {
public:
    static constexpr int kTemplateId = 181;

    CModuleTitleLogo() : CModule(kTemplateId) { m_updating = true; }

    std::string GetModulName() override;
    BOOL InitModule() override;
    void OnInitialUpdate() override;
    void OnUpdate() override;
    void OnSettingChanged() override;
    void OnNewImage() override;
    void UpdatePreview();
    // The logo is placed with its centre at a point of the preview.
    void PlaceLogo(wxPoint previewPoint);

    // The camera's logo made again from its event settings: none unless "Add Logo" is on and
    // the file is a valid picture; a file that cannot be read gives no logo, silently.
    static void RebuildLogo(CQuillmereDoc& doc);

    int GetScale() const { return m_scale; }

protected:
    void CreateControls(wxBoxSizer& page) override;
    void CreateBelowButtons(wxBoxSizer& page) override;

private:
    void EnableControls();
    void SetScale(int scale);
    void ChooseFont();
    void ChooseColor(bool background);
    void BrowseLogo();
    void SetAlignment(int alignment);

    CModulePreviewCtrl* m_preview = nullptr;
    int m_scale = 1;
};
