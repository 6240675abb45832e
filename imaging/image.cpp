/*
 * Wraps one image implementation, chosen by file type (BMP, JPEG or PNG), behind a CImage that
 * forwards pixel, palette and drawing calls and returns FALSE when it holds none. MakeImpl creates
 * implementations when loading from memory, copying, saving under another type, or loading a
 * different type. HandOver moves pixels and the two drawing settings from one implementation into
 * the next. m_imageType records which kind m_impl is, and Load reuses the existing implementation
 * only when that type is unchanged. The Create methods first make a blank BMP implementation when
 * none exists.
 */
#include "imaging/image.h"

#include "imaging/image_bmp_impl.h"
#include "imaging/image_jpeg_impl.h"
#include "imaging/image_png_impl.h"

#include <array>
#include <sys/stat.h>

namespace {

// Types with no case here yield null, which every caller treats as failure.
std::unique_ptr<CImageFileImpl> MakeImpl(const std::string& name, int type) {
    switch (type) {
    case kImageTypeBmp:
        return std::make_unique<CImageBmpImpl>(name);
    case kImageTypeJpg:
        return std::make_unique<CImageJpegImpl>(name);
    case kImageTypePng:
        return std::make_unique<CImagePngImpl>(name);
    default:
        return nullptr;
    }
}

// Moves the pixels of one implementation into another, with the drawing settings.
void HandOver(CImageImpl& from, CImageImpl& to) {
    to.TransferFrom(from);
    to.SetTransparentColor(from.GetTransparentColor());
    to.SetPaletteBackground(from.GetPaletteBackground());
}

bool IsNonEmptyFile(const std::string& name) {
    struct stat info;
    // Missing paths, non-regular files and zero-byte files are rejected before any implementation
    // is touched.
    return stat(name.c_str(), &info) == 0 && S_ISREG(info.st_mode) && info.st_size > 0;
}

} // namespace

CImage::CImage() = default;

CImage::CImage(const BITMAPINFOHEADER* header)
    : m_imageType(kImageTypeBmp), m_impl(std::make_unique<CImageBmpImpl>(header)) {}

CImage::CImage(const std::string& fileName, int type) {
    Load(fileName, type);
}

CImage::CImage(UINT resourceId, HINSTANCE module) {
    LoadResource(resourceId, module);
}

CImage::CImage(const CImage& other) : m_imageType(other.m_imageType), m_fileName(other.m_fileName) {
    if (!other.m_impl) {
        return;
    }
    // The copy gets a fresh implementation of the same type; if MakeImpl gives none, the copy
    // keeps the type and file name but has no pixels.
    m_impl = MakeImpl(other.m_impl->GetFileName(), m_imageType);
    if (m_impl) {
        // The handover takes from this temporary CImageImpl, which is copy-constructed from the
        // other's implementation, never from the other image itself.
        CImageImpl pixels(*other.m_impl);
        HandOver(pixels, *m_impl);
    }
}

CImage::~CImage() = default;

void CImage::LoadResource(UINT resourceId, HINSTANCE module) {
    struct Kind {
        qm::ResourceType type;
        int imageType;
    };
    // Kinds are tried in this order, and the search ends at the first kind with data for the id,
    // whether or not that data then decodes.
    constexpr std::array<Kind, 4> kKinds = {{{qm::ResourceType::Png, kImageTypePng},
                                             {qm::ResourceType::Jpg, kImageTypeJpg},
                                             {qm::ResourceType::Gif, kImageTypeGif},
                                             {qm::ResourceType::Bitmap, kImageTypeBmp}}};
    // A null module means the program's own resources.
    const qm::ResourceModule& resources = module ? *module : qm::ResourceModule::Program();
    for (const Kind& kind : kKinds) {
        auto data = resources.Find(kind.type, resourceId);
        if (data.empty()) {
            continue;
        }
        LoadFromMemory(data.data(), data.size(), kind.imageType);
        return;
    }
}

BOOL CImage::SetJpegQuality(int quality) {
    // Only stored here; SaveAs and WriteJpeg apply it.
    m_jpegQuality = quality;
    return TRUE;
}

BOOL CImage::Create(int width, int height, int depth, int colorType) {
    EnsureImpl();
    return m_impl->Create(width, height, depth, colorType);
}

BOOL CImage::CreateForOverwrite(int width, int height, int depth, int colorType) {
    EnsureImpl();
    return m_impl->CreateForOverwrite(width, height, depth, colorType);
}

// A blank implementation is a BMP with no file name, so a later SaveAs under another type goes
// through HandOver.
void CImage::EnsureImpl() {
    if (!m_impl) {
        CreateImpl(std::string(), kImageTypeBmp);
        m_imageType = kImageTypeBmp;
        m_fileName.clear();
    }
}

BOOL CImage::CreateImpl(const std::string& name, int type) {
    m_impl = MakeImpl(name, type);
    return m_impl != nullptr;
}

BOOL CImage::Rotate(float angle, COLORREF background) {
    return m_impl ? m_impl->Rotate(angle, background) : FALSE;
}

BOOL CImage::ConvertDepth(int depth) {
    return m_impl ? m_impl->ConvertDepth(depth) : FALSE;
}

BOOL CImage::GetPixelRGB(int x, int y, BYTE& red, BYTE& green, BYTE& blue) const {
    return m_impl ? m_impl->GetPixelRGB(x, y, red, green, blue) : FALSE;
}

BOOL CImage::GetPixelRGBA(int x, int y, BYTE& red, BYTE& green, BYTE& blue, BYTE& alpha) const {
    return m_impl ? m_impl->GetPixelRGBA(x, y, red, green, blue, alpha) : FALSE;
}

BOOL CImage::SetPixelIndex(int x, int y, int index) {
    return m_impl ? m_impl->SetPixelIndex(x, y, index) : FALSE;
}

BOOL CImage::SetPixelRGB(int x, int y, BYTE red, BYTE green, BYTE blue) {
    return m_impl ? m_impl->SetPixelRGB(x, y, red, green, blue) : FALSE;
}

BOOL CImage::SetPixelRGBA(int x, int y, BYTE red, BYTE green, BYTE blue, BYTE alpha) {
    return m_impl ? m_impl->SetPixelRGBA(x, y, red, green, blue, alpha) : FALSE;
}

BOOL CImage::SetPaletteFromArrays(int count, const BYTE* red, const BYTE* green, const BYTE* blue) {
    return m_impl ? m_impl->SetPaletteFromArrays(count, red, green, blue) : FALSE;
}

BOOL CImage::SetPaletteFromTriples(int count, const BYTE* triples) {
    return m_impl ? m_impl->SetPaletteFromTriples(count, triples) : FALSE;
}

BOOL CImage::SetPalette(std::unique_ptr<CDibPalette> palette) {
    return m_impl ? m_impl->SetPalette(std::move(palette)) : FALSE;
}

BOOL CImage::SetPaletteBackground(BOOL foreground) {
    if (!m_impl) {
        return FALSE;
    }
    // The flag is inverted: foreground TRUE stores background false. The return is the stored
    // background flag, so it is TRUE when background mode is on.
    m_impl->SetPaletteBackground(!foreground);
    return m_impl->GetPaletteBackground();
}

void CImage::SetTransparentColor(COLORREF color) {
    if (m_impl) {
        m_impl->SetTransparentColor(color);
    }
}

BOOL CImage::Load(const std::string& fileName, int type) {
    if (!IsNonEmptyFile(fileName)) {
        return FALSE;
    }
    m_fileName = fileName;
    // kImageTypeNone means the type is taken from the file extension.
    if (type == kImageTypeNone) {
        type = ImageTypeFromExtension(ImageFileExtension(fileName));
    }
    // The existing implementation is reused only when the requested type matches the one it was
    // made for.
    bool sameType = m_impl && type == m_imageType;
    m_imageType = type;
    if (!sameType && !CreateImpl(fileName, type)) {
        return FALSE;
    }
    return m_impl->ReadFile(fileName);
}

BOOL CImage::LoadFromMemory(const void* data, std::size_t size, int type) {
    // A new implementation reads the data and replaces m_impl only on success, so a failed load
    // leaves the current image as it was.
    std::unique_ptr<CImageFileImpl> impl = MakeImpl(std::string(), type);
    if (!impl || size == 0) {
        return FALSE;
    }
    // The readers take streams; this one reads the memory in place.
    std::FILE* stream = fmemopen(const_cast<void*>(data), size, "rb");
    if (!stream) {
        return FALSE;
    }
    const BOOL read = impl->ReadStream(stream);
    std::fclose(stream);
    if (!read) {
        return FALSE;
    }
    m_impl = std::move(impl);
    m_imageType = type;
    m_fileName.clear();
    return TRUE;
}

BOOL CImage::SaveAs(const std::string& fileName, int type, BOOL temporary) {
    if (!m_impl) {
        return FALSE;
    }
    m_fileName = fileName;
    if (type == kImageTypeNone) {
        type = ImageTypeFromExtension(ImageFileExtension(fileName));
    }
    // Saving under another type moves the pixels into a new implementation of that type, and the
    // image keeps that type afterwards. For example, a PNG image saved as "x.jpg" with
    // kImageTypeNone becomes a JPEG image.
    if (type != m_imageType) {
        std::unique_ptr<CImageFileImpl> impl = MakeImpl(fileName, type);
        if (!impl) {
            return FALSE;
        }
        HandOver(*m_impl, *impl);
        m_impl = std::move(impl);
        m_imageType = type;
    }
    // Before each save, the JPEG implementation is given the quality from SetJpegQuality.
    if (auto* jpeg = dynamic_cast<CImageJpegImpl*>(m_impl.get())) {
        jpeg->SetQuality(m_jpegQuality);
    }
    return m_impl->SaveFile(fileName, temporary);
}

BOOL CImage::WriteJpeg(JpegWriteFunc write, void* user) const {
    // Encodes through the caller's callback with the stored quality, whatever m_imageType is.
    return m_impl ? ::WriteJpeg(*m_impl, m_jpegQuality, write, user) : FALSE;
}
