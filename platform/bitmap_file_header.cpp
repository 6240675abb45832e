/*
 * Converts BITMAPFILEHEADER to and from its 14 file bytes, least significant byte first, whatever
 * the host's byte order.
 */
#include "platform/bitmap_file_header.h"

namespace qm {
namespace {

void PutWord(BYTE* at, WORD value) {
    at[0] = static_cast<BYTE>(value);
    at[1] = static_cast<BYTE>(value >> 8);
}

void PutDword(BYTE* at, DWORD value) {
    // Low word first: 0x00012345 becomes the bytes 45 23 01 00.
    PutWord(at, static_cast<WORD>(value));
    PutWord(at + 2, static_cast<WORD>(value >> 16));
}

WORD GetWord(const BYTE* at) {
    return static_cast<WORD>(at[0] | (at[1] << 8));
}

DWORD GetDword(const BYTE* at) {
    return static_cast<DWORD>(GetWord(at)) | (static_cast<DWORD>(GetWord(at + 2)) << 16);
}

} // namespace

// The offsets 0, 2, 6, 8 and 10 with sizes 2, 4, 2, 2 and 4 fill the 14 bytes exactly.
void WriteBitmapFileHeader(const BITMAPFILEHEADER& header, BYTE (&bytes)[kBitmapFileHeaderSize]) {
    PutWord(bytes, header.bfType);
    PutDword(bytes + 2, header.bfSize);
    PutWord(bytes + 6, header.bfReserved1);
    PutWord(bytes + 8, header.bfReserved2);
    PutDword(bytes + 10, header.bfOffBits);
}

BITMAPFILEHEADER ReadBitmapFileHeader(const BYTE (&bytes)[kBitmapFileHeaderSize]) {
    // Every field is assigned, so no member is left uninitialised.
    BITMAPFILEHEADER header;
    header.bfType = GetWord(bytes);
    header.bfSize = GetDword(bytes + 2);
    header.bfReserved1 = GetWord(bytes + 6);
    header.bfReserved2 = GetWord(bytes + 8);
    header.bfOffBits = GetDword(bytes + 10);
    return header;
}

} // namespace qm
