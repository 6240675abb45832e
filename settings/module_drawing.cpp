/*
 * Geometry and colour rules for the module window, computed from plain numbers: the line and arrow
 * head that join two blocks, and the colours and marker position of the level indicators.
 */
#include "settings/module_drawing.h"

#include <cstdlib>

namespace {

LONG Width(const RECT& r) {
    return r.right - r.left;
}
LONG Height(const RECT& r) {
    return r.bottom - r.top;
}

// Strict on both sides: blocks that share a left or right edge do not count as inside.
bool LiesHorizontallyInside(const RECT& inner, const RECT& outer) {
    return outer.left < inner.left && inner.right < outer.right;
}

} // namespace

BlockConnection ConnectBlocks(const RECT& a, const RECT& b) {
    // A horizontal line runs through the middle of the shorter block, and a vertical one through
    // the middle of the narrower block.
    const RECT& shorter = Height(a) < Height(b) ? a : b;
    const RECT& narrower = Width(a) < Width(b) ? a : b;
    const LONG y = (shorter.top + shorter.bottom) / 2;
    const LONG x = (narrower.left + narrower.right) / 2;

    // Rectangles are given as left, top, right, bottom. With a (0,0,200,100) around b
    // (50,120,150,160), the right and left distances are both 50, so the right edges are joined at
    // b's middle height, 140.
    if (LiesHorizontallyInside(b, a) || LiesHorizontallyInside(a, b)) {
        // Ties go to the first pair in this order.
        const LONG distances[] = {std::abs(a.right - b.right), std::abs(a.left - b.left),
                                  std::abs(a.top - b.top), std::abs(a.bottom - b.bottom)};
        int nearest = 0;
        for (int i = 1; i < 4; ++i) {
            if (distances[i] < distances[nearest]) {
                nearest = i;
            }
        }
        switch (nearest) {
        case 0:
            return {{a.right, y}, {b.right, y}, ArrowDirection::kRight};
        case 1:
            return {{a.left, y}, {b.left, y}, ArrowDirection::kRight};
        case 2:
            return {{x, a.top}, {x, b.top}, ArrowDirection::kDown};
        default:
            return {{x, a.bottom}, {x, b.bottom}, ArrowDirection::kDown};
        }
    }
    // Blocks that overlap vertically get a horizontal line between their facing sides. For
    // example, a (0,0,100,50) and b (120,10,200,30) give (100,20) to (120,20).
    if (a.top < b.bottom && b.top < a.bottom) {
        if (a.right < b.left) {
            return {{a.right, y}, {b.left, y}, ArrowDirection::kRight};
        }
        return {{a.left, y}, {b.right, y}, ArrowDirection::kLeft};
    }
    // With no vertical overlap left, this test means b lies above a.
    if (b.top < a.bottom) {
        return {{x, a.top}, {x, b.bottom}, ArrowDirection::kUp};
    }
    return {{x, a.bottom}, {x, b.top}, ArrowDirection::kDown};
}

// Both outlines start at the tip and reach 6 pixels back; the second is one pixel narrower on each
// side.
std::array<std::array<POINT, 4>, 2> ArrowHeadOutlines(POINT tip, ArrowDirection direction) {
    const LONG x = tip.x;
    const LONG y = tip.y;
    switch (direction) {
    case ArrowDirection::kRight:
    case ArrowDirection::kLeft: {
        const LONG back = direction == ArrowDirection::kRight ? x - 6 : x + 6;
        return {{{{{x, y}, {back, y + 2}, {back, y - 3}, {x, y - 1}}},
                 {{{x, y}, {back, y + 1}, {back, y - 2}, {x, y - 1}}}}};
    }
    case ArrowDirection::kUp:
    case ArrowDirection::kDown:
    default: {
        const LONG back = direction == ArrowDirection::kUp ? y + 6 : y - 6;
        return {{{{{x - 1, y}, {x - 3, back}, {x + 2, back}, {x, y}}},
                 {{{x - 1, y}, {x - 2, back}, {x + 1, back}, {x, y}}}}};
    }
    }
}

// Red and green are set independently, and both together give yellow. With trigger 100, level 50
// is green, 90 is yellow and 110 is red.
COLORREF ActivityIndicatorColor(DWORD level, DWORD trigger) {
    const BYTE red = static_cast<double>(level) > 0.8 * static_cast<double>(trigger) ? 255 : 0;
    const BYTE green = level <= trigger ? 255 : 0;
    return RGB(red, green, 0);
}

// Mirrors the activity rule. With trigger 100, level 90 is red, 110 is yellow and 130 is green.
COLORREF InactivityIndicatorColor(DWORD level, DWORD trigger) {
    const BYTE red = static_cast<double>(level) <= 1.2 * static_cast<double>(trigger) ? 255 : 0;
    const BYTE green = level > trigger ? 255 : 0;
    return RGB(red, green, 0);
}

COLORREF GameportReadingColor(int percent) {
    if (percent < 50) {
        return RGB(0, 255, 0);
    }
    if (percent < 60) {
        return RGB(255, 255, 0);
    }
    return RGB(255, 0, 0);
}

// Scaled over the width left for the marker, so 100 % puts its right edge at the bar's end: a
// width of 110 gives a left edge of 100.
int GameportMarkerLeft(int insideWidth, int percent) {
    return (insideWidth - kGameportMarkerWidth) * percent / 100;
}
