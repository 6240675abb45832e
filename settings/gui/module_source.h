#pragma once

#include "settings/gui/module.h"

#include <string>
#include <vector>

// "Image Source": the source and its input, rotation, mirroring, interlace filter, frame-rate
// option, overlay and screen ratio, the source's own settings dialogs, and the frame format.
class CModuleSource : public CModule {
public:
    static constexpr int kTemplateId = 170;
    static constexpr int kBlockId = 1011;
    static constexpr int kFirstDialogButton = 3000;
    static constexpr int kLastDialogButton = 3010;

    CModuleSource() : CModule(kTemplateId) {}

    std::string GetModulName() override;
    void GetBlockIds(std::vector<int>& ids) override;
    void OnInitialUpdate() override;
    void OnUpdate() override;
    void OnSettingChanged() override;
    void OnNewImage() override;

    void FillSourceList();
    BOOL OpenSelectedSource(const std::string& name, int type);
    // The chosen entry of the source list.
    void OnSourceChanged();
    void OnDriverDialog(int id);
    std::string GetOverlayText();
    // "Go": the address edit's text becomes the source.
    void OnGo();

protected:
    void CreateControls(wxBoxSizer& page) override;
    // The picture the camera window shows, drawn when the preview is painted; a new frame only
    // updates the format line.
    void CreateBelowButtons(wxBoxSizer& page) override;

private:
    void ShowTypeControls(int type);
    void ShowOverlayState();
    void OnRotation(int id);
    void OnRatio(int id);
    void OnInput();
    int CurrentType();

    int m_selected = -1;
    wxWindow* m_preview = nullptr;
    // Of the last frame drawn in the preview: width times 1000 over height.
    int m_aspect = 0;
};
