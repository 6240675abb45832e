/*
 * Keeps a sprite window centred on the pointer during a left-button drag and converts its final
 * preview position to picture pixels.
 */
#include "settings/gui/logo_drag.h"

#include <wx/window.h>

void CLogoDrag::Start(wxPoint at, wxSize size) {
    m_sprite->SetSize(size);
    m_sprite->Move(at - size / 2);
    m_sprite->Show();
    m_sprite->Refresh();
}

bool CLogoDrag::IsDragging() const {
    return m_sprite->IsShown();
}

bool CLogoDrag::Follow(const wxMouseEvent& event, int scale, POINT& corner) {
    if (!IsDragging()) {
        return false;
    }
    const wxPoint at = event.GetPosition() - m_sprite->GetSize() / 2;
    if (event.GetEventType() == wxEVT_MOTION) {
        if (event.LeftIsDown()) {
            m_sprite->Move(at);
        }
        return false;
    }
    if (event.GetEventType() != wxEVT_LEFT_UP) {
        return false;
    }
    m_sprite->Hide();
    // For example, at scale 4, a release that leaves the sprite's corner at (30, 12) in the
    // preview gives (120, 48).
    corner = {at.x * scale, at.y * scale};
    return true;
}
