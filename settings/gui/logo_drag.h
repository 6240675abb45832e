#pragma once

#include "platform/win_types.h"

#include <wx/event.h>
#include <wx/gdicmn.h>

class wxWindow;

// Places a logo by dragging it over a preview that shows the picture at 1 / scale of its size.
// The sprite, a hidden child of the preview that shows the logo, appears centred on the pointer
// when the left button is pressed and follows the pointer while the button is held. On release
// it hides, and its top-left corner, in picture pixels, is the logo's new place.
class CLogoDrag {
public:
    explicit CLogoDrag(wxWindow* sprite) : m_sprite(sprite) {}

    // A press at a point of the preview: the sprite, of the given size, is shown there.
    void Start(wxPoint at, wxSize size);
    // A move or a release over the preview. True on the release that ends a drag, with the
    // logo's new top-left corner in picture pixels.
    bool Follow(const wxMouseEvent& event, int scale, POINT& corner);
    bool IsDragging() const;

private:
    wxWindow* m_sprite;
};
