/*
 * Lays out title text and rasterises it into a coverage mask of one byte per pixel, using
 * fontconfig to pick a font file and FreeType to measure and render glyphs. FindFontFile maps a
 * face name, boldness and slant to a file and face index, caching the answer for the whole
 * process. FontFor opens a FreeType face per thread and keeps the four most recently used, so
 * COverlayText objects built on one thread with the same file and height share one Font, whose
 * advance and glyph maps are filled without a lock. The constructor takes the line height, ascent
 * and tab width from that face. WrapLines decodes the text and breaks it into lines, and Render
 * draws each line's glyphs into the mask at the chosen alignment.
 */
#include "engine/overlay_text.h"

#include <algorithm>
#include <fontconfig/fontconfig.h>
#include <ft2build.h>
#include <map>
#include <mutex>
#include <optional>
#include <tuple>
#include <unordered_map>
#include <vector>
#include FT_FREETYPE_H

namespace {

constexpr LONG kDefaultHeight = 16; // a font of height 0 asks for the default size
constexpr int kTabCharacters = 8;   // tab stops every eight average character widths
constexpr LONG kBoldWeight = 600;   // from here on a weight asks for a bold face
constexpr int kFixedPointShift = 6; // FreeType's 26.6 fixed point

// Rounds 26.6 to the nearest pixel: 96 (1.5 px) gives (96+32)>>6 = 2, and 95 gives 1.
int RoundFixed(FT_Pos value) {
    return static_cast<int>((value + 32) >> kFixedPointShift);
}

// Rounds 26.6 up: 65 gives 2, and exactly 64 gives 1.
int CeilFixed(FT_Pos value) {
    return static_cast<int>((value + 63) >> kFixedPointShift);
}

// path stays empty when fontconfig found no match; index selects a face inside a collection file.
struct FontFile {
    std::string path;
    int index = 0;
};

// Asking fontconfig is slow; one camera asks for the same font with every picture.
FontFile FindFontFile(const LOGFONT& font) {
    // The lock is held through the fontconfig query as well as the lookup, so concurrent first
    // requests for one key query only once.
    static std::mutex mutex;
    static std::map<std::tuple<std::string, bool, bool>, FontFile> found;

    // strnlen keeps the read inside the array even when the name fills it with no terminator.
    std::string face(font.lfFaceName, strnlen(font.lfFaceName, sizeof(font.lfFaceName)));
    if (face.empty()) {
        face = "Sans";
    }
    // Only two weights are ever asked for: 700 gives bold, 400 gives regular.
    const bool bold = font.lfWeight >= kBoldWeight;
    const bool italic = font.lfItalic != 0;
    std::lock_guard lock(mutex);
    auto key = std::make_tuple(face, bold, italic);
    if (auto cached = found.find(key); cached != found.end()) {
        return cached->second;
    }

    FontFile file;
    FcPattern* pattern = FcPatternCreate();
    FcPatternAddString(pattern, FC_FAMILY, reinterpret_cast<const FcChar8*>(face.c_str()));
    FcPatternAddInteger(pattern, FC_WEIGHT, bold ? FC_WEIGHT_BOLD : FC_WEIGHT_REGULAR);
    FcPatternAddInteger(pattern, FC_SLANT, italic ? FC_SLANT_ITALIC : FC_SLANT_ROMAN);
    // Asking for scalable faces lets Open size the face to any pixel height.
    FcPatternAddBool(pattern, FC_SCALABLE, FcTrue);
    // Both substitution steps fill in configured and default properties, which FcFontMatch expects
    // before matching.
    FcConfigSubstitute(nullptr, pattern, FcMatchPattern);
    FcDefaultSubstitute(pattern);
    FcResult result;
    if (FcPattern* match = FcFontMatch(nullptr, pattern, &result)) {
        FcChar8* path = nullptr;
        if (FcPatternGetString(match, FC_FILE, 0, &path) == FcResultMatch) {
            file.path = reinterpret_cast<const char*>(path);
        }
        FcPatternGetInteger(match, FC_INDEX, 0, &file.index);
        FcPatternDestroy(match);
    }
    FcPatternDestroy(pattern);
    // A failed lookup is cached too, with an empty path, so it is not retried and Open leaves the
    // font invalid.
    found.emplace(key, file);
    return file;
}

// UTF-8 as the settings hold it; a byte that is no part of a valid sequence stands for itself
// (Latin-1), so older camera files still show their text.
std::u32string DecodeText(const std::string& text) {
    std::u32string result;
    for (std::size_t i = 0; i < text.size();) {
        const auto lead = static_cast<unsigned char>(text[i]);
        // The lead byte fixes the length: 0xxxxxxx is 1, 110xxxxx is 2, 1110xxxx is 3, 11110xxx is
        // 4; a continuation byte or 0xF8 and above gives 0 and falls back to Latin-1.
        int length = lead < 0x80         ? 1
                     : (lead >> 5) == 6  ? 2
                     : (lead >> 4) == 14 ? 3
                     : (lead >> 3) == 30 ? 4
                                         : 0;
        char32_t value = length == 1   ? lead
                         : length == 2 ? lead & 0x1F
                         : length == 3 ? lead & 0x0F
                                       : lead & 0x07;
        // Example: C3 A9 decodes to (0x03<<6)|0x29 = U+00E9, while a lone E9 followed by 'A' fails
        // the continuation check, so E9 becomes U+00E9 on its own and 'A' is read next.
        bool valid = length > 0 && i + length <= text.size();
        for (int k = 1; valid && k < length; ++k) {
            const auto next = static_cast<unsigned char>(text[i + k]);
            valid = (next >> 6) == 2;
            value = (value << 6) | (next & 0x3F);
        }
        if (valid) {
            result.push_back(value);
            i += length;
        } else {
            result.push_back(lead);
            ++i;
        }
    }
    return result;
}

} // namespace

struct COverlayText::Font {
    // A character's rendered coverage, kept so that a title's characters, most of them the same
    // from picture to picture, are rendered once per thread rather than once per picture.
    struct Glyph {
        int left = 0;
        int top = 0;
        int width = 0;
        int rows = 0;
        std::vector<BYTE> coverage; // rows × width; empty when the bitmap is not grey levels
    };
    // Titles hold few distinct characters; one that cycles through many starts over.
    static constexpr std::size_t kGlyphsKept = 512;

    FT_Library library = nullptr;
    FT_Face face = nullptr;
    int lineHeight = 0; // 0 when the font could not be loaded at its size
    int ascent = 0;
    // Keyed by character; an advance of 0 is stored when the character could not be loaded.
    std::unordered_map<char32_t, int> advances; // pixels
    // None for a character the font could not render.
    std::unordered_map<char32_t, std::optional<Glyph>> glyphs;

    // The face is released before the library that created it.
    ~Font() {
        if (face) {
            FT_Done_Face(face);
        }
        if (library) {
            FT_Done_FreeType(library);
        }
    }

    // The returned pointer holds only until the next call, since reaching kGlyphsKept entries
    // clears the whole map.
    const Glyph* Rendered(char32_t character) {
        auto known = glyphs.find(character);
        if (known == glyphs.end()) {
            if (glyphs.size() == kGlyphsKept) {
                glyphs.clear();
            }
            known = glyphs.emplace(character, Render(character)).first;
        }
        // A glyph with empty coverage (not a grey bitmap) is still returned: it draws nothing, but
        // the pen moves past it.
        return known->second ? &*known->second : nullptr;
    }

    std::optional<Glyph> Render(char32_t character) const {
        // FT_LOAD_RENDER renders into the face's shared glyph slot, so the slot holds this
        // character until the next load.
        if (FT_Load_Char(face, character, FT_LOAD_RENDER) != 0) {
            return std::nullopt;
        }
        const FT_GlyphSlot slot = face->glyph;
        const FT_Bitmap& bitmap = slot->bitmap;
        // bitmap_left is the offset from the pen; bitmap_top is measured upward from the baseline.
        Glyph glyph{slot->bitmap_left, slot->bitmap_top, 0, 0, {}};
        if (bitmap.pixel_mode == FT_PIXEL_MODE_GRAY) {
            glyph.width = static_cast<int>(bitmap.width);
            glyph.rows = static_cast<int>(bitmap.rows);
            glyph.coverage.resize(static_cast<std::size_t>(glyph.width) * glyph.rows);
            for (int row = 0; row < glyph.rows; ++row) {
                // Rows are copied one at a time because the pitch can exceed the width; coverage
                // holds them packed at width bytes each.
                const unsigned char* source = bitmap.buffer + row * bitmap.pitch;
                std::copy(source, source + glyph.width,
                          glyph.coverage.begin() + static_cast<std::ptrdiff_t>(row) * glyph.width);
            }
        }
        return glyph;
    }

    // When any step fails, lineHeight stays 0 and the object is invalid; the destructor copes with
    // a library that has no face.
    void Open(const FontFile& file, LONG height) {
        if (file.path.empty() || FT_Init_FreeType(&library) != 0 ||
            FT_New_Face(library, file.path.c_str(), file.index, &face) != 0) {
            return;
        }
        FT_Error error;
        int cellHeight = 0;
        if (height > 0) {
            // Like the window system's fonts, a positive height is the whole cell: ascent and
            // descent.
            FT_Size_RequestRec request{FT_SIZE_REQUEST_TYPE_CELL, 0,
                                       static_cast<FT_Long>(height) << kFixedPointShift, 0, 0};
            // The cell height is passed in 26.6, so 20 pixels becomes 1280.
            error = FT_Request_Size(face, &request);
            cellHeight = height;
        } else {
            // A negative height is the character height; e.g. -12 with ascender 736 and descender
            // -208 gives a cell of CeilFixed(944) = 15.
            error = FT_Set_Pixel_Sizes(face, 0, static_cast<FT_UInt>(-height));
            cellHeight = CeilFixed(face->size->metrics.ascender - face->size->metrics.descender);
        }
        if (error == 0) {
            lineHeight = cellHeight;
            // Capping the ascent at the line height keeps the first baseline inside the line.
            ascent = std::min(RoundFixed(face->size->metrics.ascender), lineHeight);
        }
    }
};

std::shared_ptr<COverlayText::Font> COverlayText::FontFor(const LOGFONT& font) {
    // Opening a face reads the font file; a camera's worker stamps every picture in the same
    // font. Faces cannot be shared between threads, so each thread keeps the few it used last.
    struct Cached {
        std::string path;
        int index;
        LONG height;
        std::shared_ptr<Font> font;
    };
    constexpr std::size_t kFontsPerThread = 4;
    // Most recently used first, one cache per thread.
    thread_local std::vector<Cached> cache;

    // The file is looked up first, so two face names resolving to the same file and height share
    // one Font.
    const FontFile file = FindFontFile(font);
    const LONG height = font.lfHeight == 0 ? kDefaultHeight : font.lfHeight;
    auto found = std::find_if(cache.begin(), cache.end(), [&](const Cached& cached) {
        return cached.path == file.path && cached.index == file.index && cached.height == height;
    });
    if (found != cache.end()) {
        // Moves the hit to the front and keeps the others in order: [A, B, C] with C found becomes
        // [C, A, B].
        std::rotate(cache.begin(), found, found + 1);
        return cache.front().font;
    }
    // A font that fails to open is cached as well, so this thread does not retry it.
    auto opened = std::make_shared<Font>();
    opened->Open(file, height);
    if (cache.size() == kFontsPerThread) {
        // Drops the least recently used entry; holders of its shared_ptr keep it alive.
        cache.pop_back();
    }
    cache.insert(cache.begin(), {file.path, file.index, height, opened});
    return opened;
}

COverlayText::COverlayText(const LOGFONT& font) : m_font(FontFor(font)) {
    m_lineHeight = m_font->lineHeight;
    if (m_lineHeight > 0) {
        m_ascent = m_font->ascent;
        // Eight advances of 'x', at least 1 so TabStop never divides by zero: an advance of 7
        // gives 56.
        m_tabWidth = kTabCharacters * std::max(1, Advance(U'x'));
    }
}

COverlayText::~COverlayText() = default;

BOOL COverlayText::IsValid() const {
    return m_lineHeight > 0 ? TRUE : FALSE;
}

// Loads without rendering and stores the result in the shared Font, 0 on failure.
int COverlayText::Advance(char32_t character) {
    if (auto known = m_font->advances.find(character); known != m_font->advances.end()) {
        return known->second;
    }
    int advance = 0;
    if (FT_Load_Char(m_font->face, character, FT_LOAD_DEFAULT) == 0) {
        advance = RoundFixed(m_font->face->glyph->advance.x);
    }
    m_font->advances.emplace(character, advance);
    return advance;
}

// The next stop strictly after x: with a width of 56, x = 0 gives 56, x = 56 gives 112, and x = 60
// gives 112.
int COverlayText::TabStop(int x) const {
    return (x / m_tabWidth + 1) * m_tabWidth;
}

int COverlayText::LineWidth(const Line& line) {
    int x = 0;
    for (char32_t character : line) {
        x = character == U'\t' ? TabStop(x) : x + Advance(character);
    }
    return x;
}

std::vector<COverlayText::Line> COverlayText::WrapLines(const std::string& text, int width) {
    std::vector<Line> lines;
    if (!IsValid() || text.empty()) {
        return lines;
    }
    std::u32string characters = DecodeText(text);
    // Removing carriage returns makes CRLF break lines as LF does.
    std::erase(characters, U'\r');

    std::size_t start = 0;
    // The <= makes each newline end a line, so "a\n" gives the lines "a" and "".
    while (start <= characters.size()) {
        std::size_t end = characters.find(U'\n', start);
        if (end == std::u32string::npos) {
            end = characters.size();
        }
        const std::u32string paragraph = characters.substr(start, end - start);
        Line line;
        std::size_t position = 0;
        while (position < paragraph.size()) {
            // Next token: one blank, or a word with no blank in it.
            std::size_t tokenEnd = position + 1;
            if (paragraph[position] != U' ') {
                while (tokenEnd < paragraph.size() && paragraph[tokenEnd] != U' ') {
                    ++tokenEnd;
                }
            }
            const std::u32string token = paragraph.substr(position, tokenEnd - position);
            // Only a word can start a new line, and only after something already on it; a word
            // wider than width therefore sits alone on its line and overflows, and blanks left at
            // the end of the finished line are trimmed.
            if (token != U" " && !line.empty() && LineWidth(line + token) > width) {
                while (!line.empty() && line.back() == U' ') {
                    line.pop_back();
                }
                lines.push_back(line);
                line.clear();
            }
            // A blank is dropped where it would begin a wrapped line, while blanks that open a
            // paragraph are kept.
            if (!(token == U" " && line.empty() && !lines.empty() && position > 0)) {
                line += token;
            }
            position = tokenEnd;
        }
        // The paragraph's last line is kept even when empty, and its trailing blanks are not
        // trimmed.
        lines.push_back(line);
        start = end + 1;
    }
    return lines;
}

int COverlayText::MeasureHeight(const std::string& text, int width) {
    // Zero for an invalid font or empty text, because WrapLines then returns no lines.
    return static_cast<int>(WrapLines(text, width).size()) * m_lineHeight;
}

std::vector<BYTE> COverlayText::Render(const std::string& text, int width, int height,
                                       int alignment) {
    // Row-major, width × height bytes, with negative sizes clamped to 0.
    std::vector<BYTE> coverage(static_cast<std::size_t>(std::max(width, 0)) *
                                   static_cast<std::size_t>(std::max(height, 0)),
                               0);
    const std::vector<Line> lines = WrapLines(text, width);
    for (std::size_t lineIndex = 0; lineIndex < lines.size(); ++lineIndex) {
        const Line& line = lines[lineIndex];
        const int lineWidth = LineWidth(line);
        // Right and centre give a negative x for a line wider than the area, so its left part is
        // clipped: width 100 and a line of 61 centre at 19.
        int x = alignment == kTitleAlignLeft    ? 0
                : alignment == kTitleAlignRight ? width - lineWidth
                                                : (width - lineWidth) / 2;
        // Each line's baseline sits ascent pixels below the top of its line slot.
        const int baseline = static_cast<int>(lineIndex) * m_lineHeight + m_ascent;
        const int lineStart = x;
        for (char32_t character : line) {
            if (character == U'\t') {
                // Tab stops are measured from the line's start, as in LineWidth, so aligned lines
                // keep the widths they were measured with.
                x = lineStart + TabStop(x - lineStart);
                continue;
            }
            const Font::Glyph* glyph = m_font->Rendered(character);
            if (!glyph) {
                // The pen does not move for a character that cannot be rendered, although
                // LineWidth counted its advance.
                continue;
            }
            const int left = x + glyph->left;
            const int top = baseline - glyph->top;
            for (int row = 0; row < glyph->rows; ++row) {
                const int y = top + row;
                if (y < 0 || y >= height) {
                    continue;
                }
                const BYTE* source =
                    glyph->coverage.data() + static_cast<std::size_t>(row) * glyph->width;
                for (int column = 0; column < glyph->width; ++column) {
                    const int px = left + column;
                    if (px < 0 || px >= width) {
                        continue;
                    }
                    BYTE& target = coverage[static_cast<std::size_t>(y) * width + px];
                    // The maximum keeps overlapping glyphs at the stronger coverage instead of
                    // adding them past 255.
                    target = std::max<BYTE>(target, source[column]);
                }
            }
            x += Advance(character);
        }
    }
    return coverage;
}
