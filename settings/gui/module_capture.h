#pragma once

#include "settings/gui/module.h"

class CModulePreviewCtrl;

// "Capture Settings": the image folder, its dynamic sub-folder, the picture format and the
// disk-space and age limits, with a preview of the current frame as it would be stored.
class CModuleCapture : public CModule {
public:
    static constexpr int kTemplateId = 197;

    CModuleCapture() : CModule(kTemplateId) { m_updating = true; }

    std::string GetModulName() override;
    BOOL InitModule() override;
    void OnInitialUpdate() override;
    void OnUpdate() override;
    void OnSettingChanged() override;
    void OnNewImage() override;
    void UpdatePreview();
    // Never reached: the template's quality slider has no window.
    virtual void OnValueSliderChanged() { OnSettingChanged(); }

    int GetScale() const { return m_scale; }

protected:
    void CreateControls(wxBoxSizer& page) override;
    void CreateBelowButtons(wxBoxSizer& page) override;

private:
    void EnableControls();
    void SetScale(int scale);

    CModulePreviewCtrl* m_preview = nullptr;
    int m_scale = 1;
};
