/*
 * Reads PNG images through the base class's decode helpers with ReadPng as the decoder. Saves
 * through a qm::AtomicFile that is committed only after WritePng succeeds on its stream, and only
 * temporary saves skip syncing.
 */
#include "imaging/image_png_impl.h"

#include "imaging/png_codec.h"
#include "platform/atomic_file.h"

#include <cstdio>

BOOL CImagePngImpl::ReadFile(const std::string& name) {
    return DecodeFile(name, ReadPng);
}

BOOL CImagePngImpl::ReadStream(std::FILE* stream) {
    return DecodeStream(stream, ReadPng);
}

BOOL CImagePngImpl::SaveFile(const std::string& name, BOOL temporary) {
    const std::string& fileName = UseFileName(name);
    if (!HasDib()) {
        return FALSE;
    }
    qm::AtomicFile file(fileName, {.synced = !temporary});
    return file.IsOpen() && WritePng(file.Stream(), *this) && file.Commit();
}
