#pragma once

#include "platform/win_types.h"

#include <array>
#include <vector>

// The geometry and colours of the module settings window's drawings, apart from any window so
// that they can be checked on their own.

enum class ArrowDirection { kRight, kLeft, kUp, kDown };

// A connection of the block diagram: a line with one arrow head at its end.
struct BlockConnection {
    POINT from;
    POINT to;
    ArrowDirection head;
};

// The line from block a to block b, both in view coordinates: between the nearest like edges
// when one lies horizontally inside the other, else between facing edges.
BlockConnection ConnectBlocks(const RECT& a, const RECT& b);

// The two closed outlines (four corners each) that make an arrow head with its tip at tip.
std::array<std::array<POINT, 4>, 2> ArrowHeadOutlines(POINT tip, ArrowDirection direction);

// The motion page's indicators for the last motion level: the activity one turns yellow above
// 80 % of its trigger and red above it; the inactivity one is red up to its trigger, yellow up
// to 120 % of it and green above.
COLORREF ActivityIndicatorColor(DWORD level, DWORD trigger);
COLORREF InactivityIndicatorColor(DWORD level, DWORD trigger);

// A game-port reading of 0 to 100 %: green below 50, yellow below 60, red from 60 on.
COLORREF GameportReadingColor(int percent);
// Left edge of the reading's 10-pixel marker inside a bar of the given width.
int GameportMarkerLeft(int insideWidth, int percent);
constexpr int kGameportMarkerWidth = 10;
