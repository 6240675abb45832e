#pragma once

#include <cstddef>

namespace qm {

// Writes every byte to the descriptor, again after an interrupted or partial write; false when
// the descriptor takes no more.
bool WriteAllBytes(int fd, const void* data, std::size_t size);

} // namespace qm
