/*
 * Builds two fixed colour tables. One holds the 16 VGA colours. The other has 256 entries, with 10
 * static colours at each end and its middle filled from greys, a 6x6x6 colour cube and dark
 * primaries. Each table is built once and handed out by reference.
 */
#include "imaging/color_tables.h"

#include <algorithm>

namespace {

// RGBQUAD stores blue first, so the arguments are reordered; the reserved byte is 0.
constexpr RGBQUAD Color(BYTE red, BYTE green, BYTE blue) {
    return RGBQUAD{blue, green, red, 0};
}

// Compares the colour only; the reserved byte is ignored.
bool SameColor(const RGBQUAD& a, const RGBQUAD& b) {
    return a.rgbRed == b.rgbRed && a.rgbGreen == b.rgbGreen && a.rgbBlue == b.rgbBlue;
}

std::array<RGBQUAD, 256> BuildDefaultColorTable() {
    constexpr std::array<RGBQUAD, 10> kLowStatic = {
        Color(0, 0, 0),       Color(128, 0, 0),    Color(0, 128, 0),   Color(128, 128, 0),
        Color(0, 0, 128),     Color(128, 0, 128),  Color(0, 128, 128), Color(192, 192, 192),
        Color(192, 220, 192), Color(166, 202, 240)};
    constexpr std::array<RGBQUAD, 10> kHighStatic = {
        Color(255, 251, 240), Color(160, 160, 164), Color(128, 128, 128), Color(255, 0, 0),
        Color(0, 255, 0),     Color(255, 255, 0),   Color(0, 0, 255),     Color(255, 0, 255),
        Color(0, 255, 255),   Color(255, 255, 255)};
    constexpr int kFirstFree = 10;
    constexpr int kFirstHighStatic = 246;

    std::array<RGBQUAD, 256> table{};
    std::copy(kLowStatic.begin(), kLowStatic.end(), table.begin());
    std::copy(kHighStatic.begin(), kHighStatic.end(), table.begin() + kFirstHighStatic);

    // Free slots run from 10 to 245 and are filled in order; next is the first one still free.
    int next = kFirstFree;
    auto addIfNew = [&](RGBQUAD color) {
        auto present = [&](const RGBQUAD& entry) { return SameColor(entry, color); };
        // A colour is added only while free slots remain and it matches neither the entries filled
        // so far (the low statics included) nor the high statics; for example the cube's black and
        // white take no slot.
        if (next < kFirstHighStatic && std::none_of(table.begin(), table.begin() + next, present) &&
            std::none_of(table.begin() + kFirstHighStatic, table.end(), present)) {
            table[static_cast<size_t>(next++)] = color;
        }
    };
    // Traced: these 14 greys take slots 10 to 23. The cube then adds 204 new colours, because 12
    // of its 216 repeat a static or a grey. The dark levels fill the last 18 slots.
    for (int grey = 238; grey > 0; grey -= 17) {
        addIfNew(Color(grey, grey, grey));
    }
    constexpr std::array<BYTE, 6> kCubeLevels = {0, 51, 102, 153, 204, 255};
    for (BYTE red : kCubeLevels) {
        for (BYTE green : kCubeLevels) {
            for (BYTE blue : kCubeLevels) {
                addIfNew(Color(red, green, blue));
            }
        }
    }
    // The next check stops the loop as soon as the table is full, before all levels are tried.
    for (int level = 238; next < kFirstHighStatic && level > 0; level -= 17) {
        addIfNew(Color(static_cast<BYTE>(level), 0, 0));
        addIfNew(Color(0, static_cast<BYTE>(level), 0));
        addIfNew(Color(0, 0, static_cast<BYTE>(level)));
    }
    return table;
}

} // namespace

const std::array<RGBQUAD, 16>& VgaColorTable() {
    // After index 7 this order differs from kLowStatic: grey 128 and the bright primaries follow
    // silver.
    static constexpr std::array<RGBQUAD, 16> kVga = {
        Color(0, 0, 0),       Color(128, 0, 0),   Color(0, 128, 0),   Color(128, 128, 0),
        Color(0, 0, 128),     Color(128, 0, 128), Color(0, 128, 128), Color(192, 192, 192),
        Color(128, 128, 128), Color(255, 0, 0),   Color(0, 255, 0),   Color(255, 255, 0),
        Color(0, 0, 255),     Color(255, 0, 255), Color(0, 255, 255), Color(255, 255, 255)};
    return kVga;
}

const std::array<RGBQUAD, 256>& DefaultColorTable() {
    // Built on the first call; since C++11, initializing a function-local static is thread-safe.
    static const std::array<RGBQUAD, 256> table = BuildDefaultColorTable();
    return table;
}
