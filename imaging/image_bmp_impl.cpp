/*
 * Builds bitmap implementations from a caller's header or from .bmp files, which the DIB file
 * helpers read and write; a DIB that was read is adopted whole, and adopting it also builds the
 * palette from its colour table.
 */
#include "imaging/image_bmp_impl.h"

#include "imaging/dib_file.h"
#include "imaging/dib_layout.h"

#include <algorithm>
#include <cstring>
#include <new>

// Any rejected header leaves the implementation without a DIB, so the image is not valid.
CImageBmpImpl::CImageBmpImpl(const BITMAPINFOHEADER* header) : CImageFileImpl(std::string()) {
    if (!header || header->biCompression != BI_RGB) {
        return;
    }
    auto geometry = ComputeDibGeometry(header->biWidth, header->biHeight, header->biBitCount);
    std::size_t entries = DibColorEntries(*header);
    if (!geometry || entries > kMaxColorEntries) {
        return;
    }
    // The copy gets this program's header size and the computed image size, so the bits offset
    // below follows that layout and not the caller's.
    BITMAPINFOHEADER own = *header;
    own.biSize = kDibHeaderSize;
    own.biSizeImage = static_cast<DWORD>(geometry->imageSize);
    std::size_t bitsOffset = DibBitsOffset(own);
    std::size_t size = bitsOffset + geometry->imageSize;
    // Zero-filled, so the pixel bits stay all zero until the caller writes them.
    std::unique_ptr<BYTE[]> dib(new (std::nothrow) BYTE[size]());
    if (!dib) {
        return;
    }
    std::memcpy(dib.get(), &own, kDibHeaderSize);
    if (header->biBitCount <= 8) {
        std::memcpy(dib.get() + kDibHeaderSize, header + 1, bitsOffset - kDibHeaderSize);
    }
    AdoptDib(std::move(dib), size);
}

BOOL CImageBmpImpl::ReadFile(const std::string& name) {
    return AdoptRead(ReadDibFile(UseFileName(name)));
}

BOOL CImageBmpImpl::ReadStream(std::FILE* stream) {
    return AdoptRead(ReadDibStream(stream));
}

BOOL CImageBmpImpl::AdoptRead(PackedDib dib) {
    if (!dib) {
        return FALSE;
    }
    AdoptDib(std::move(dib.data), dib.size);
    return TRUE;
}

BOOL CImageBmpImpl::SaveFile(const std::string& name, BOOL temporary) {
    const std::string& fileName = UseFileName(name);
    return HasDib() && WriteDibFile(fileName, GetDIB(), temporary);
}
