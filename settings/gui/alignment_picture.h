#pragma once

#include <wx/bitmap.h>

// The picture of a title alignment (0 left, 1 centre, 2 right) as lines of text set that way,
// framed when it is the alignment in use: the title pages' alignment buttons show it.
wxBitmap MakeAlignmentPicture(int alignment, bool current, const wxSize& size);
