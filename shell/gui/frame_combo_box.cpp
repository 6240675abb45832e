/*
 * While the combo box has focus, the top-level frame's accelerators give way to the combo's own
 * table, which maps Return to the open command. The combo exchanges its saved table with the
 * frame's when it gains focus, and again when it loses it.
 */
#include "shell/gui/frame_combo_box.h"

#include "shell/gui/shell_ids.h"

#include <wx/toplevel.h>

CFrameComboBox::CFrameComboBox(wxWindow* toolBar, int id, int width)
    : wxComboBox(toolBar, id, wxEmptyString, wxDefaultPosition, wxSize(width, -1), 0, nullptr,
                 wxCB_DROPDOWN) {
    wxAcceleratorEntry open(wxACCEL_NORMAL, WXK_RETURN, MenuIdOf(ID_HTML_OPEN));
    // Holds whichever table is not installed on the frame: the combo's own while it is unfocused,
    // the frame's while it is focused.
    m_savedAccel = wxAcceleratorTable(1, &open);
    Bind(wxEVT_SET_FOCUS, [this](wxFocusEvent& event) {
        // Skip lets the default focus handling run as well.
        event.Skip();
        // The m_swapped check keeps a repeated focus event from exchanging the tables back.
        if (!m_swapped) {
            SwapAccelerators();
        }
    });
    Bind(wxEVT_KILL_FOCUS, [this](wxFocusEvent& event) {
        event.Skip();
        if (m_swapped) {
            SwapAccelerators();
        }
    });
}

void CFrameComboBox::SwapAccelerators() {
    wxWindow* frame = wxGetTopLevelParent(this);
    if (!frame) {
        return;
    }
    // The frame's table is copied before it is replaced, and then kept for the swap back.
    const wxAcceleratorTable frameTable = *frame->GetAcceleratorTable();
    frame->SetAcceleratorTable(m_savedAccel);
    m_savedAccel = frameTable;
    m_swapped = !m_swapped;
}
