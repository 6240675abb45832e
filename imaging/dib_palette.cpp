/*
 * Holds a plain RGB palette and answers entry lookups and nearest-colour searches over it.
 */
#include "imaging/dib_palette.h"

#include <cstddef>

BOOL CDibPalette::CopyFrom(const CDibPalette& other) {
    // Replaces any existing entries, so unlike Create it works on a palette that already holds
    // colours.
    m_entries = other.m_entries;
    return TRUE;
}

BOOL CDibPalette::Create(int count, const BYTE* red, const BYTE* green, const BYTE* blue) {
    if (!m_entries.empty() || count < 1 || count > kMaxEntries) {
        return FALSE;
    }
    // Each of the three arrays must hold at least count bytes.
    m_entries.resize(static_cast<std::size_t>(count));
    for (std::size_t i = 0; i < m_entries.size(); ++i) {
        m_entries[i] = Entry{red[i], green[i], blue[i]};
    }
    return TRUE;
}

BOOL CDibPalette::GetEntryRGB(int i, BYTE& red, BYTE& green, BYTE& blue) const {
    if (i < 0 || i >= GetEntryCount()) {
        return FALSE;
    }
    const Entry& entry = m_entries[static_cast<std::size_t>(i)];
    red = entry.red;
    green = entry.green;
    blue = entry.blue;
    return TRUE;
}

UINT CDibPalette::GetNearestIndex(COLORREF color) const {
    UINT nearest = 0;
    int bestDistance = 0;
    for (std::size_t i = 0; i < m_entries.size(); ++i) {
        int dr = m_entries[i].red - GetRValue(color);
        int dg = m_entries[i].green - GetGValue(color);
        int db = m_entries[i].blue - GetBValue(color);
        int distance = dr * dr + dg * dg + db * db;
        // Only a strictly smaller distance replaces the best, so on a tie the lowest index wins;
        // the largest distance, 3 × 255², fits easily in an int.
        if (i == 0 || distance < bestDistance) {
            nearest = static_cast<UINT>(i);
            bestDistance = distance;
        }
    }
    return nearest;
}
