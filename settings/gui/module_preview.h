#pragma once

#include "platform/win_types.h"
#include "settings/gui/module.h"

class CCaptureWnd;
class CPictureCtrl;
class CQuillmereDoc;

// Shows the current frame, stamped as the camera's next picture, in a page's preview at
// 1 / scale of its size. With a format (0 BMP, 1 JPEG, 2 PNG) the picture goes through a private
// temporary file of that format, removed once loaded, so the preview shows the format's effect;
// with -1 it is shown from memory. Nothing lands in the camera's image folder or store. FALSE
// without a frame or when a step fails; the preview then keeps what it showed.
BOOL ShowPagePreview(CQuillmereDoc& doc, CCaptureWnd& capture, int format, int scale,
                     CPictureCtrl& preview);

// A page with a preview of the current frame as the camera would store it, below its buttons, at
// 100 % or 50 %; the preview follows every new frame while the page is on show.
class CModulePreviewPage : public CModule {
public:
    int GetScale() const { return m_scale; }
    CPictureCtrl* GetPreview() const { return m_preview; }
    void OnNewImage() override { UpdatePreview(); }
    // Fills the controls again after the set-up, which the first fill preceded.
    void OnInitialUpdate() override;
    void UpdatePreview();

protected:
    explicit CModulePreviewPage(int templateId);
    void CreateBelowButtons(wxBoxSizer& page) override;
    // The radio buttons "100%" and "50%" in a row of their own.
    void AddScaleRadios(wxSizer& sizer);
    // The format the preview passes through (see ShowPagePreview).
    virtual int GetPreviewFormat() = 0;

    static constexpr int kPreview = 1000;
    static constexpr int kFullScale = 1104;
    static constexpr int kHalfScale = 1105;

private:
    void SetScale(int scale);

    CPictureCtrl* m_preview = nullptr;
    int m_scale = 1;
};
