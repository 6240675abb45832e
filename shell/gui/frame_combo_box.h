#pragma once

#include <wx/accel.h>
#include <wx/combobox.h>

// The address box of the HTML view's toolbar. While it has the focus, its own accelerators
// replace the frame's, so Enter opens the typed address instead of viewing the selected picture,
// and the keys the frame takes for itself reach the box again.
class CFrameComboBox : public wxComboBox {
public:
    CFrameComboBox(wxWindow* toolBar, int id, int width);

private:
    void SwapAccelerators();

    // The box's table while it has no focus, the frame's while it has.
    wxAcceleratorTable m_savedAccel;
    bool m_swapped = false;
};
