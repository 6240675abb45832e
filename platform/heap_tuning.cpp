#include "platform/heap_tuning.h"

#include <malloc.h>

namespace qm {
namespace {

// Blocks up to this size come from the heap: a 1920 × 1080 picture of 32 bits, with room.
// (The C library accepts at most 32 MiB here on 64-bit systems.)
constexpr int kMapThreshold = 32 * 1024 * 1024;
// Free memory at the top of the heap is given back only beyond this: a few dozen pictures.
constexpr int kTrimThreshold = 128 * 1024 * 1024;

} // namespace

bool KeepFreedPictureMemory() {
    return mallopt(M_MMAP_THRESHOLD, kMapThreshold) == 1 &&
           mallopt(M_TRIM_THRESHOLD, kTrimThreshold) == 1;
}

} // namespace qm
