#pragma once

#include "platform/win_types.h"

#include <memory>
#include <string>
#include <vector>

// Alignments of the stamped title ("Text Alignment"); any other value centres.
constexpr int kTitleAlignLeft = 0;
constexpr int kTitleAlignRight = 2;

// Title text for pictures, laid out as a word-wrapping, tab-expanding text box without prefix
// characters: lines break at blanks where the next word would pass the width, and at line ends
// in the text. It is rendered with FreeType into a coverage mask, never through the window
// system, so the image worker stamps titles as safely as the GUI thread. One object belongs to
// one thread; objects on different threads share nothing but the font look-up, objects on one
// thread share the loaded font of the same file and size.
class COverlayText {
public:
    // The installed font nearest to the description: face name, height (positive the cell
    // height, negative the character height, in pixels), weight and italics.
    explicit COverlayText(const LOGFONT& font);
    ~COverlayText();
    COverlayText(const COverlayText&) = delete;
    COverlayText& operator=(const COverlayText&) = delete;

    // FALSE when no font could be loaded; the text then measures 0 and draws nothing.
    BOOL IsValid() const;
    int GetLineHeight() const { return m_lineHeight; }
    // Height of the text wrapped in width: its line count times the line height.
    int MeasureHeight(const std::string& text, int width);
    // The text's coverage of a width × height box, one byte per pixel (0 none, 255 full), rows
    // from the top; what does not fit is cut off.
    std::vector<BYTE> Render(const std::string& text, int width, int height, int alignment);

private:
    struct Font;
    using Line = std::u32string;

    std::vector<Line> WrapLines(const std::string& text, int width);
    // Width in pixels of a line, tabs expanded.
    int LineWidth(const Line& line);
    int Advance(char32_t character);
    int TabStop(int x) const;

    static std::shared_ptr<Font> FontFor(const LOGFONT& font);

    std::shared_ptr<Font> m_font;
    int m_lineHeight = 0;
    int m_ascent = 0;
    int m_tabWidth = 0;
};
