#pragma once

#include "platform/win_types.h"

#include <vector>

// The palette an image may own: up to 256 colours, plain data. Drawing looks colours up here;
// GTK always draws in true colour, so there is no system palette to realise.
class CDibPalette {
public:
    static constexpr int kMaxEntries = 256;

    // Takes the other palette's entry count and entries.
    BOOL CopyFrom(const CDibPalette& other);
    // FALSE when this palette already holds colours or the count is not 1 to 256.
    BOOL Create(int count, const BYTE* red, const BYTE* green, const BYTE* blue);

    int GetEntryCount() const { return static_cast<int>(m_entries.size()); }
    // FALSE when the palette has no entry i.
    BOOL GetEntryRGB(int i, BYTE& red, BYTE& green, BYTE& blue) const;
    // The entry closest to the colour (least squared distance); 0 for an empty palette.
    UINT GetNearestIndex(COLORREF color) const;

private:
    struct Entry {
        BYTE red;
        BYTE green;
        BYTE blue;
    };
    std::vector<Entry> m_entries;
};
