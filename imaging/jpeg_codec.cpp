/*
 * Encodes DIB images to JPEG through a byte callback and decodes JPEG files into DIBs, both with
 * libjpeg. Library errors go through a custom error manager that longjmps back to the setjmp point
 * in Compress or Decompress, which destroy the codec struct and return false. Compressed bytes
 * collect in a pool buffer of 4096 bytes that is flushed through the callback whenever it fills
 * and once more at the end. The public entry points build every object with a destructor, such as
 * the row vectors, before those setjmp frames exist, so a longjmp never skips a destructor. Row
 * pointers are mapped in reverse because the DIB stores its rows bottom first.
 */
#include "imaging/jpeg_codec.h"

#include <csetjmp>
#include <vector>

// clang-format off
#include <jpeglib.h>
#include <jerror.h>
// clang-format on

#include "imaging/dib_layout.h"
#include "imaging/dib_row_converter.h"
#include "platform/atomic_file.h"

namespace {

// Each full buffer goes out in one callback call; the last call carries whatever remains.
constexpr size_t kOutputBufferSize = 4096;
// Passed to the create calls, which compare it with the library's own interface version and fail
// through the error manager on a mismatch.
constexpr int kJpegLibVersion = 62;

// pub comes first, so the library's err pointer converts back to the whole manager in
// JpegErrorExit; jump holds the setjmp point of the running Compress or Decompress.
struct JpegErrorManager {
    jpeg_error_mgr pub;
    std::jmp_buf jump;
};

// Library errors return to the jump-back point of the running call; their texts are not shown.
[[noreturn]] void JpegErrorExit(j_common_ptr cinfo) {
    std::longjmp(reinterpret_cast<JpegErrorManager*>(cinfo->err)->jump, 1);
}

// A file that ends early is decoded by the library as grey padding with only a warning; for us
// it is a damaged file. Other warnings (stray bytes some cameras write) are ignored, silently.
void JpegEmitMessage(j_common_ptr cinfo, int level) {
    // A negative level marks a warning; only the premature-end warning is raised to an error,
    // which then longjmps like any other.
    if (level < 0 && cinfo->err->msg_code == JWRN_JPEG_EOF) {
        JpegErrorExit(cinfo);
    }
}

void JpegOutputMessage(j_common_ptr) {}

// Starts from the library's standard handlers and replaces the three that would print messages or
// end the process.
jpeg_error_mgr* InstallErrorManager(JpegErrorManager& manager) {
    jpeg_std_error(&manager.pub);
    manager.pub.error_exit = JpegErrorExit;
    manager.pub.emit_message = JpegEmitMessage;
    manager.pub.output_message = JpegOutputMessage;
    return &manager.pub;
}

// pub comes first so that cinfo->dest converts back to this struct; buffer stays null until
// init_destination allocates it.
struct callback_destination_mgr {
    jpeg_destination_mgr pub;
    JpegWriteFunc write;
    void* user;
    JOCTET* buffer;
};

void init_destination(j_compress_ptr cinfo) {
    auto* dest = reinterpret_cast<callback_destination_mgr*>(cinfo->dest);
    // The image pool frees the buffer when each image ends, so every compression gets a fresh one.
    dest->buffer = static_cast<JOCTET*>((*cinfo->mem->alloc_small)(
        reinterpret_cast<j_common_ptr>(cinfo), JPOOL_IMAGE, kOutputBufferSize));
    dest->pub.next_output_byte = dest->buffer;
    dest->pub.free_in_buffer = kOutputBufferSize;
}

boolean empty_output_buffer(j_compress_ptr cinfo) {
    auto* dest = reinterpret_cast<callback_destination_mgr*>(cinfo->dest);
    // The library calls this only when the buffer is full, so all 4096 bytes are written whatever
    // free_in_buffer says; a failed write raises the library's write error, which ends in the
    // setjmp branch of Compress.
    if (!dest->write(dest->user, dest->buffer, kOutputBufferSize)) {
        ERREXIT(cinfo, JERR_FILE_WRITE);
    }
    dest->pub.next_output_byte = dest->buffer;
    dest->pub.free_in_buffer = kOutputBufferSize;
    return TRUE;
}

void term_destination(j_compress_ptr cinfo) {
    auto* dest = reinterpret_cast<callback_destination_mgr*>(cinfo->dest);
    // Writes only the part that was filled, e.g. 1000 bytes when 3096 are still free; a count of
    // zero still reaches the callback.
    DWORD count = static_cast<DWORD>(kOutputBufferSize - dest->pub.free_in_buffer);
    if (!dest->write(dest->user, dest->buffer, count)) {
        ERREXIT(cinfo, JERR_FILE_WRITE);
    }
}

void jpeg_callback_dest(j_compress_ptr cinfo, JpegWriteFunc write, void* user) {
    // A manager from the permanent pool lasts as long as the struct, so a second call reuses it
    // and only rebinds the callbacks.
    if (!cinfo->dest) {
        cinfo->dest = static_cast<jpeg_destination_mgr*>(
            (*cinfo->mem->alloc_small)(reinterpret_cast<j_common_ptr>(cinfo), JPOOL_PERMANENT,
                                       sizeof(callback_destination_mgr)));
    }
    auto* dest = reinterpret_cast<callback_destination_mgr*>(cinfo->dest);
    dest->pub.init_destination = init_destination;
    dest->pub.empty_output_buffer = empty_output_buffer;
    dest->pub.term_destination = term_destination;
    dest->write = write;
    dest->user = user;
    dest->buffer = nullptr;
}

// Everything with a destructor lives here, outside the frames that longjmp returns to.
struct CompressJob {
    const CImageImpl& image;
    int quality;
    JpegWriteFunc write;
    void* user;
    // rows points into the DIB, top image row first, for 24- and 32-bit images; rowBuffer holds
    // one converted B, G, R row for other depths.
    std::vector<JSAMPROW> rows;
    std::vector<JSAMPLE> rowBuffer;
};

void WriteRows(jpeg_compress_struct& cinfo, JSAMPROW* rows, JDIMENSION count) {
    // jpeg_write_scanlines may take fewer rows than it is offered, so the loop offers the rest
    // until all count rows are in.
    for (JDIMENSION done = 0; done < count;) {
        done += jpeg_write_scanlines(&cinfo, rows + done, count - done);
    }
}

bool Compress(CompressJob& job) {
    const CImageImpl& image = job.image;
    const int depth = image.GetDepth();
    jpeg_compress_struct cinfo;
    JpegErrorManager error;
    cinfo.err = InstallErrorManager(error);
    if (setjmp(error.jump)) {
        jpeg_destroy_compress(&cinfo);
        return false;
    }
    jpeg_CreateCompress(&cinfo, kJpegLibVersion, sizeof cinfo);
    jpeg_callback_dest(&cinfo, job.write, job.user);
    cinfo.image_width = static_cast<JDIMENSION>(image.GetWidth());
    cinfo.image_height = static_cast<JDIMENSION>(image.GetHeight());
    // 32-bit rows give four bytes a pixel, and the encoder skips the fourth as padding; 24-bit
    // rows are plain B, G, R.
    cinfo.input_components = depth == 32 ? 4 : 3;
    cinfo.in_color_space = depth == 32 ? JCS_EXT_BGRX : JCS_EXT_BGR;
    jpeg_set_defaults(&cinfo);
    // TRUE holds the quantisation tables to baseline limits.
    jpeg_set_quality(&cinfo, job.quality, TRUE);
    jpeg_start_compress(&cinfo, TRUE);

    if (depth == 24 || depth == 32) {
        WriteRows(cinfo, job.rows.data(), cinfo.image_height);
    } else {
        // Other depths are expanded one row at a time into the single row buffer, starting from
        // the last stored row, which is the top of the image.
        DibRowConverter converter(image, DibRowConverter::Order::Bgr);
        JSAMPROW row = job.rowBuffer.data();
        for (int dibRow = image.GetHeight() - 1; dibRow >= 0; --dibRow) {
            converter.Convert(dibRow, row);
            WriteRows(cinfo, &row, 1);
        }
    }
    // Finishing flushes the last partial buffer through term_destination, so a failed final write
    // still makes the call return false.
    jpeg_finish_compress(&cinfo);
    jpeg_destroy_compress(&cinfo);
    return true;
}

// rows belongs to the caller, so that nothing with a destructor lives in this frame.
bool Decompress(std::FILE* file, CImageImpl& image, std::vector<JSAMPROW>& rows) {
    jpeg_decompress_struct cinfo;
    JpegErrorManager error;
    cinfo.err = InstallErrorManager(error);
    if (setjmp(error.jump)) {
        jpeg_destroy_decompress(&cinfo);
        return false;
    }
    jpeg_CreateDecompress(&cinfo, kJpegLibVersion, sizeof cinfo);
    // Without a backing store this makes the library refuse what would not fit, rather than try.
    cinfo.mem->max_memory_to_use = static_cast<long>(kMaxDibImageBytes);
    jpeg_stdio_src(&cinfo, file);
    jpeg_read_header(&cinfo, TRUE);
    // Greyscale files keep their one component; every other colour space is requested as B, G, R.
    bool grey = cinfo.jpeg_color_space == JCS_GRAYSCALE;
    cinfo.out_color_space = grey ? JCS_GRAYSCALE : JCS_EXT_BGR;
    int depth = grey ? 8 : 24;
    // The size is checked before any DIB is allocated; none of these calls longjmps, so a refusal
    // destroys the struct here.
    if (!IsLoadableSize(cinfo.image_width, cinfo.image_height) ||
        !image.CreateForOverwrite(static_cast<int>(cinfo.image_width),
                                  static_cast<int>(cinfo.image_height), depth, kColorTypeByDepth) ||
        (grey && !image.SetGrayPalette(256))) {
        jpeg_destroy_decompress(&cinfo);
        return false;
    }
    jpeg_start_decompress(&cinfo);
    // The output must match the DIB just made: no scaling, and one byte per component, e.g. 3 × 8
    // = 24 for colour.
    if (cinfo.output_width != cinfo.image_width || cinfo.output_height != cinfo.image_height ||
        cinfo.output_components * 8 != depth) {
        jpeg_destroy_decompress(&cinfo);
        return false;
    }
    rows.resize(cinfo.output_height);
    // The decoder fills as many rows per call as it has ready; the DIB holds them bottom first.
    for (size_t i = 0; i < rows.size(); ++i) {
        // rows[0], the first decoded line, points at the last DIB row; with height 3 it is bits +
        // 2 × stride.
        rows[i] = image.GetBits() + (rows.size() - 1 - i) * static_cast<size_t>(image.GetStride());
    }
    // Each call starts at output_scanline, which the library advances by the number of rows it
    // filled.
    while (cinfo.output_scanline < cinfo.output_height) {
        jpeg_read_scanlines(&cinfo, rows.data() + cinfo.output_scanline,
                            cinfo.output_height - cinfo.output_scanline);
    }
    jpeg_finish_decompress(&cinfo);
    jpeg_destroy_decompress(&cinfo);
    return true;
}

} // namespace

BOOL JpegWriteCallback(void* user, const BYTE* buffer, DWORD count) {
    return static_cast<qm::AtomicFile*>(user)->Write(buffer, count);
}

BOOL WriteJpeg(const CImageImpl& image, int quality, JpegWriteFunc write, void* user) {
    // Without a DIB or a callback nothing is encoded and FALSE comes back at once.
    if (!image.HasDib() || !write) {
        return FALSE;
    }
    CompressJob job{image, quality, write, user, {}, {}};
    const int depth = image.GetDepth();
    if (depth == 24 || depth == 32) {
        // The encoder takes rows from the top; the DIB holds them from the bottom.
        job.rows.resize(static_cast<size_t>(image.GetHeight()));
        for (size_t i = 0; i < job.rows.size(); ++i) {
            job.rows[i] = const_cast<BYTE*>(image.GetBits()) +
                          (job.rows.size() - 1 - i) * static_cast<size_t>(image.GetStride());
        }
    } else {
        // Width × 3 bytes holds one row of B, G, R for the converter.
        job.rowBuffer.resize(static_cast<size_t>(image.GetWidth()) * 3);
    }
    return Compress(job) ? TRUE : FALSE;
}

BOOL ReadJpeg(std::FILE* file, CImageImpl& image) {
    std::vector<JSAMPROW> rows;
    // A null file gives FALSE without touching the image.
    return file && Decompress(file, image, rows) ? TRUE : FALSE;
}
