#pragma once

#include "platform/win_types.h"

#include <string>
#include <vector>

namespace qm {

// Plays a PCM WAV file on the default sound output without waiting for it. Refused (false)
// while an earlier sound still plays, like an alarm that must not cut its own sound short, and
// for a file that is not a PCM WAV file.
bool PlayWaveFile(const std::string& path);

// Plays PCM samples of the given format (a clip's sound stream) in the same way; refused while
// another sound plays and for a format that is not PCM of 8, 16, 24 or 32 bits.
bool PlayWaveSamples(const WAVEFORMATEX& format, std::vector<char> samples);

// True while a sound started by PlayWaveFile or PlayWaveSamples plays.
bool IsWavePlaying();

// Cuts the sound that plays short (a clip closed before its end) and waits until it has ended.
void StopWave();

} // namespace qm
