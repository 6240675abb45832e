#pragma once

#include "platform/win_types.h"

#include <alsa/asoundlib.h>
#include <string>
#include <vector>

namespace kestra {

// Format texts are what the camera file keeps: "44100 Hz, 16 Bit, Stereo".
std::string FormatText(const WAVEFORMATEX& format);
bool ParseFormatText(const std::string& text, WAVEFORMATEX& format);

// 8-bit samples are unsigned, 16-bit ones signed little-endian, as in wave files.
snd_pcm_format_t SampleFormat(unsigned bits);

// The ALSA devices that can capture, by the names ALSA opens them with.
std::vector<std::string> CaptureDevices();

// The PCM formats (8 or 16 bits, mono or stereo, common rates) that `device` accepts.
std::vector<WAVEFORMATEX> AcceptedFormats(const std::string& device);

} // namespace kestra
