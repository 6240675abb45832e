#pragma once

#include "imaging/avi_compress_options.h"

#include <wx/dialog.h>

class wxCheckBox;
class wxChoice;
class wxSlider;
class wxSpinCtrl;

// Our compression-options dialog: the codec from our table, its quality where it has one, and
// the key-frame spacing that the options record keeps.
class CAviOptionsDlg : public wxDialog {
public:
    CAviOptionsDlg(wxWindow* owner, const AVICOMPRESSOPTIONS& options);

    // The options as the controls now say.
    AVICOMPRESSOPTIONS GetOptions() const;

    void SelectCodec(int index);

private:
    void UpdateControls();

    AVICOMPRESSOPTIONS m_options;
    wxChoice* m_codec = nullptr;
    wxSlider* m_quality = nullptr;
    wxCheckBox* m_keyFrames = nullptr;
    wxSpinCtrl* m_keyFrameEvery = nullptr;
};

namespace qm::gui {

// Makes CAviWriter show CAviOptionsDlg when it asks for compression options.
void InstallAviOptionsDialog();

} // namespace qm::gui
