/*
 * Stamps a camera picture with a title band and a logo, producing a new 24-bit canvas. Stamp picks
 * StampPicture, which keeps the title height in the camera and blends the logo last, or
 * StampPictureGdi, which measures every time and orders logo and text by a setting. Both build a
 * TitleLayout, copy the picture into the canvas, fill an outside band with the background and mix
 * the text's coverage into the band. ApplyOverlay and StampCaptionGdi expand the title before
 * taking the picture's lock, then hand the result to StorePicture.
 */
#include "engine/camera_context.h"
#include "engine/error_log.h"
#include "engine/image_entry.h"
#include "engine/image_folder.h"
#include "engine/keyword_expansion.h"
#include "engine/overlay_text.h"
#include "engine/picture_settings.h"
#include "imaging/image.h"
#include "platform/string_ids.h"
#include "platform/string_table.h"
#include "platform/tick_clock.h"

#include <algorithm>
#include <cstring>

namespace {

// "Title Position"
constexpr int kTitleTopOutside = 1;
constexpr int kTitleTopInside = 2;
constexpr int kTitleBottomInside = 3;
constexpr int kTitleBottomOutside = 4;

// The canvas is always 24-bit, so every row holds blue, green, red triples.
constexpr int kBytesPerPixel = 3;

// Where the parts of a stamped picture go, in rows counted from the top of the canvas.
struct TitleLayout {
    // The picture's height plus the band's when the band lies outside it.
    int canvasHeight;
    int pictureTop;
    // For a picture 480 rows high and a title of 20: top 0, bottom outside 480, bottom inside 460.
    int bandTop;
    int bandHeight;
    bool fillBand; // the band lies outside the picture and gets the background colour
};

// Bitmap rows are stored bottom-up, so with a height of 500, row 0 from the top is stored row 499;
// GetEffWidth is the padded row stride.
BYTE* RowFromTop(CImage& canvas, int row) {
    return canvas.GetBits() +
           static_cast<std::size_t>(canvas.GetHeight() - 1 - row) * canvas.GetEffWidth();
}

std::unique_ptr<CImage> MakeCanvas(const CImage& picture, const TitleLayout& layout) {
    auto canvas = std::make_unique<CImage>();
    // Every row is written below: the picture's rows by copy, a band outside it by FillBand.
    if (!canvas->CreateForOverwrite(picture.GetWidth(), layout.canvasHeight, 24,
                                    kColorTypeByDepth)) {
        return nullptr;
    }
    const int width = picture.GetWidth();
    const int height = picture.GetHeight();
    for (int y = 0; y < height; ++y) {
        BYTE* target = RowFromTop(*canvas, layout.pictureTop + y);
        // A 24-bit picture is copied a row at a time; any other depth is converted pixel by pixel
        // into the same blue, green, red order.
        if (picture.GetDepth() == 24) {
            const BYTE* source = picture.GetBits() +
                                 static_cast<std::size_t>(height - 1 - y) * picture.GetEffWidth();
            std::memcpy(target, source, static_cast<std::size_t>(width) * kBytesPerPixel);
            continue;
        }
        for (int x = 0; x < width; ++x) {
            BYTE red = 0, green = 0, blue = 0;
            picture.GetPixelRGB(x, height - 1 - y, red, green, blue);
            target[x * kBytesPerPixel] = blue;
            target[x * kBytesPerPixel + 1] = green;
            target[x * kBytesPerPixel + 2] = red;
        }
    }
    return canvas;
}

// The band's rows are clamped to the canvas, so rows that fall outside it are skipped.
void FillBand(CImage& canvas, const TitleLayout& layout, COLORREF color) {
    const int first = std::max(layout.bandTop, 0);
    const int last = std::min(layout.bandTop + layout.bandHeight, canvas.GetHeight());
    for (int row = first; row < last; ++row) {
        BYTE* pixel = RowFromTop(canvas, row);
        for (int x = 0; x < canvas.GetWidth(); ++x, pixel += kBytesPerPixel) {
            pixel[0] = GetBValue(color);
            pixel[1] = GetGValue(color);
            pixel[2] = GetRValue(color);
        }
    }
}

// A weighted average rounded to nearest: under 0, over 255, coverage 128 gives (32640 + 127) / 255
// = 128.
BYTE Mix(BYTE under, BYTE over, BYTE coverage) {
    return static_cast<BYTE>((under * (255 - coverage) + over * coverage + 127) / 255);
}

// The text in its colour over what the band holds; smoothed edges are mixed by coverage.
void DrawTitle(CImage& canvas, const TitleLayout& layout, COverlayText& renderer,
               const std::string& text, const CPictureSettings& settings) {
    const int width = canvas.GetWidth();
    // The mask is read as one coverage byte per pixel, width bytes to a row, bandHeight rows.
    const std::vector<BYTE> coverage =
        renderer.Render(text, width, layout.bandHeight, settings.m_textAlignment);
    const COLORREF color = settings.m_textColor;
    for (int row = 0; row < layout.bandHeight; ++row) {
        const int canvasRow = layout.bandTop + row;
        // A bottom-inside band taller than the picture starts above row 0; those rows are skipped.
        if (canvasRow < 0 || canvasRow >= canvas.GetHeight()) {
            continue;
        }
        BYTE* pixel = RowFromTop(canvas, canvasRow);
        const BYTE* cover = coverage.data() + static_cast<std::size_t>(row) * width;
        for (int x = 0; x < width; ++x, pixel += kBytesPerPixel) {
            // Zero coverage leaves the pixel as the picture or background left it.
            if (cover[x] != 0) {
                pixel[0] = Mix(pixel[0], GetBValue(color), cover[x]);
                pixel[1] = Mix(pixel[1], GetGValue(color), cover[x]);
                pixel[2] = Mix(pixel[2], GetRValue(color), cover[x]);
            }
        }
    }
}

void BlendLogo(CImage& canvas, const CPictureSettings& settings) {
    if (settings.m_logo) {
        settings.m_logo->BlendInto(canvas, settings.m_logoPosition.x, settings.m_logoPosition.y);
    }
}

// The title height is kept by the camera once measured; the logo always lies over the title.
std::unique_ptr<CImage> StampPicture(const CImage& picture, CCameraContext& camera,
                                     const CPictureSettings& settings, const std::string& text) {
    std::unique_ptr<CImage> stamped;
    if (settings.m_addTitle) {
        COverlayText renderer(settings.m_titleFont);
        // Zero means not yet measured; the height found for the first text and picture width is
        // reused for every later stamp of this camera.
        int titleHeight = camera.GetTitleHeight();
        if (titleHeight == 0) {
            titleHeight = renderer.MeasureHeight(text, picture.GetWidth());
            camera.SetTitleHeight(titleHeight);
        }
        const int height = picture.GetHeight();
        const int position = settings.m_titlePosition;
        const bool outside = position == kTitleTopOutside || position == kTitleBottomOutside;
        // With height 480 and title 20, top outside gives a 500-row canvas, picture at 20, band at
        // 0; bottom outside gives 500, 0, 480. A position matching no constant lands as bottom
        // inside here but at the top in the GDI variant.
        const TitleLayout layout{height + (outside ? titleHeight : 0),
                                 position == kTitleTopOutside ? titleHeight : 0,
                                 position == kTitleTopOutside || position == kTitleTopInside ? 0
                                 : position == kTitleBottomOutside ? height
                                                                   : height - titleHeight,
                                 titleHeight, outside};
        stamped = MakeCanvas(picture, layout);
        if (stamped) {
            if (layout.fillBand) {
                FillBand(*stamped, layout, settings.m_backgroundColor);
            }
            DrawTitle(*stamped, layout, renderer, text, settings);
        }
    } else {
        // With no title, the logo goes onto a copy, so the given picture is left unchanged.
        stamped = std::make_unique<CImage>(picture);
    }
    if (stamped) {
        BlendLogo(*stamped, settings);
    }
    return stamped;
}

// The "UseGDI" variant: the height is measured every time and "LogoOverText" orders logo and
// text.
std::unique_ptr<CImage> StampPictureGdi(const CImage& picture, const CPictureSettings& settings,
                                        const std::string& text) {
    COverlayText renderer(settings.m_titleFont);
    // Measured even without a title; the canvas only grows when a title is added.
    const int titleHeight = renderer.MeasureHeight(text, picture.GetWidth());
    const int height = picture.GetHeight();
    const int position = settings.m_titlePosition;
    // Inside positions draw over the picture, so only outside ones need a band of their own.
    const bool band =
        settings.m_addTitle && (position == kTitleTopOutside || position == kTitleBottomOutside);
    const TitleLayout layout{height + (band ? titleHeight : 0),
                             band && position == kTitleTopOutside ? titleHeight : 0,
                             position == kTitleBottomInside    ? height - titleHeight
                             : position == kTitleBottomOutside ? height
                                                               : 0,
                             titleHeight, band};
    std::unique_ptr<CImage> stamped = MakeCanvas(picture, layout);
    if (!stamped) {
        return nullptr;
    }
    if (layout.fillBand) {
        FillBand(*stamped, layout, settings.m_backgroundColor);
    }
    if (!settings.m_logoOverText) {
        BlendLogo(*stamped, settings);
    }
    if (settings.m_addTitle) {
        DrawTitle(*stamped, layout, renderer, text, settings);
    }
    if (settings.m_logoOverText) {
        BlendLogo(*stamped, settings);
    }
    return stamped;
}

// The one way every stamp takes: the settings' variant, with the camera's kept title height.
std::unique_ptr<CImage> Stamp(const CImage& picture, CCameraContext& camera,
                              const CPictureSettings& settings, const std::string& text) {
    // The GDI variant never reads or sets the camera's kept height.
    return settings.m_useGdi ? StampPictureGdi(picture, settings, text)
                             : StampPicture(picture, camera, settings, text);
}

} // namespace

// The settings are copied once, so a stamp uses one consistent set.
std::unique_ptr<CImage> StampPreview(const CImage& picture, CCameraContext& camera) {
    const CPictureSettings settings = camera.GetPictureSettings();
    // The picture's own tags read as those of a picture taken now, as the stored one's will.
    CImageEntry now;
    now.m_time = qm::CurrentTime();
    now.m_eventType = EVT_TEMPORARY;
    const std::string text =
        settings.m_addTitle ? ExpandKeywords(&camera, settings.m_titleText, &now) : std::string();
    return Stamp(picture, camera, settings, text);
}

std::string CImageEntry::ExpandTitle(CCameraContext& camera,
                                     const CPictureSettings& settings) const {
    // The keywords are read from this record's own tags.
    return settings.m_addTitle ? ExpandKeywords(&camera, settings.m_titleText, this)
                               : std::string();
}

// The picture in memory comes first; otherwise the file is loaded into loaded, which owns it. A
// failed or invalid load leaves loaded empty and returns null.
const CImage* CImageEntry::PictureToStamp(std::unique_ptr<CImage>& loaded) const {
    if (m_pImage) {
        return m_pImage;
    }
    loaded = std::make_unique<CImage>();
    if (!loaded->Load(GetFullPath()) || !loaded->IsValid()) {
        loaded.reset();
        return nullptr;
    }
    return loaded.get();
}

void CImageEntry::StorePicture(std::unique_ptr<CImage> stamped, bool fromFile,
                               const CPictureSettings& settings) {
    // A failed stamp stores nothing, so the record keeps its unstamped picture.
    if (!stamped) {
        return;
    }
    if (!fromFile) {
        // A picture that came from memory replaces the record's picture.
        SetImage(std::move(stamped));
        return;
    }
    // A save is still due, so the stamped picture waits for Save to write it.
    if (m_flags.load() & IEF_SAVEPENDING) {
        m_stampedForSave = std::move(stamped);
        return;
    }
    // Written beside the old file and renamed over it: until then the unstamped picture stays.
    const std::string path = GetFullPath();
    if (!WritePicture(*stamped, path, m_format, settings.m_jpegQuality)) {
        // On failure the error is logged and the record is left as it was.
        WriteErrorLog(qm::FormatString(IDS_STAMP_FAILED, path.c_str()));
    }
}

void CImageEntry::ApplyOverlay() {
    // Cleared first, so the pending flag is gone even when there is no camera or no picture.
    m_flags.fetch_and(static_cast<std::uint16_t>(~IEF_OVERLAYPENDING));
    CCameraContext* camera = GetCamera();
    if (!camera) {
        return;
    }
    // The title's keywords may ask the GUI thread, which may be waiting for the picture's lock.
    const CPictureSettings settings = camera->GetPictureSettings();
    const std::string text = ExpandTitle(*camera, settings);
    auto lock = LockImage();
    std::unique_ptr<CImage> loaded;
    const CImage* picture = PictureToStamp(loaded);
    if (!picture) {
        return;
    }
    // A set loaded means the picture came from the file, which is then rewritten.
    StorePicture(Stamp(*picture, *camera, settings, text), loaded != nullptr, settings);
}

// Works only on a picture in memory, always through the GDI variant whatever m_useGdi says, and
// leaves the pending flag alone.
void CImageEntry::StampCaptionGdi() {
    CCameraContext* camera = GetCamera();
    if (!camera) {
        return;
    }
    const CPictureSettings settings = camera->GetPictureSettings();
    const std::string text = ExpandTitle(*camera, settings);
    auto lock = LockImage();
    if (!m_pImage) {
        return;
    }
    StorePicture(StampPictureGdi(*m_pImage, settings, text), false, settings);
}
