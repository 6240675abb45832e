#pragma once

#include <string>

namespace qm {

// Plays a PCM WAV file on the default sound output without waiting for it. Refused (false)
// while an earlier sound still plays, like an alarm that must not cut its own sound short, and
// for a file that is not a PCM WAV file.
bool PlayWaveFile(const std::string& path);

// True while a sound started by PlayWaveFile plays.
bool IsWavePlaying();

} // namespace qm
