#pragma once

#include "settings/gui/logo_drag.h"
#include "settings/gui/module_preview.h"

// "Add Title/Logo": the title stamped into pictures and the logo, with a preview of the current
// frame stamped; dragging the logo over the preview places it.
class CModuleTitleLogo : public CModulePreviewPage {
public:
    static constexpr int kTemplateId = 181;

    CModuleTitleLogo() : CModulePreviewPage(kTemplateId) {}

    std::string GetModulName() override;
    BOOL InitModule() override;
    void OnUpdate() override;
    void OnSettingChanged() override;
    // Pressing, moving and releasing the left button over the preview.
    void OnPreviewMouse(wxMouseEvent& event);

protected:
    void CreateControls(wxBoxSizer& page) override;
    void CreateBelowButtons(wxBoxSizer& page) override;
    // Shown from memory: no file is written.
    int GetPreviewFormat() override { return -1; }

private:
    void EnableControls();
    void ChooseFont();
    void ChooseColor(bool background);
    void BrowseLogo();
    void SetAlignment(int alignment);
    // The alignment in use is framed on its button.
    void ShowAlignment(int current);

    CPictureCtrl* m_logoSprite = nullptr;
    CLogoDrag m_logoDrag{nullptr};
};
