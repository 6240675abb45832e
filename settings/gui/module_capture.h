#pragma once

#include "settings/gui/module_preview.h"

// "Capture Settings": the image folder, its dynamic sub-folder, the picture format and its JPEG
// quality, the disk-space and age limits, with a preview of the current frame as it would be
// stored. Where pictures go and how old they may grow reach the camera only on Apply: the camera's
// image worker stores and deletes by them while the user is still typing.
class CModuleCapture : public CModulePreviewPage {
public:
    static constexpr int kTemplateId = 197;

    CModuleCapture() : CModulePreviewPage(kTemplateId) {}

    std::string GetModulName() override;
    BOOL InitModule() override;
    void OnUpdate() override;
    void OnSettingChanged() override;
    void ApplyToDocument() override;

protected:
    void CreateControls(wxBoxSizer& page) override;
    // The stored format, so the preview shows its effect.
    int GetPreviewFormat() override;

private:
    void EnableControls();
};
