#pragma once

#include <wx/colour.h>
#include <wx/imaglist.h>

// The image list's small icons, one per event type in event-type order, so a row's kind shows
// at a glance: a film frame for recordings, a bolt for the external trigger, "Zz" for
// inactivity, a moving ball for motion, a dashed frame for temporary frames, a clock for the
// timer and a camera for the user's snapshot. They are drawn in code on the mask colour, which
// the list leaves transparent; the never-created "none" type stays empty.
const wxColour& EventIconMaskColour();
void AddEventIcons(wxImageList& icons, int size);
