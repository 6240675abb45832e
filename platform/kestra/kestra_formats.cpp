/*
 * Converts between WAVEFORMATEX and its display text, lists the ALSA PCM devices that can capture,
 * and probes a device for the formats it accepts. AcceptedFormats tries each of the 28
 * combinations of the rate, bit and channel tables. Every hit is built by MakeFormat, the same
 * builder ParseFormatText uses, so listed and parsed formats agree field for field.
 */
#include "platform/kestra/kestra_formats.h"

#include <alsa/asoundlib.h>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace kestra {

namespace {

constexpr unsigned kRates[] = {8000, 11025, 16000, 22050, 32000, 44100, 48000};
constexpr unsigned kBits[] = {8, 16};
constexpr unsigned kChannels[] = {1, 2};

// Derives the block and byte rates from the three inputs: 44100 Hz, 16 bits, 2 channels gives
// nBlockAlign 4 and nAvgBytesPerSec 176400.
WAVEFORMATEX MakeFormat(unsigned rate, unsigned bits, unsigned channels) {
    WAVEFORMATEX format{};
    format.wFormatTag = WAVE_FORMAT_PCM;
    format.nChannels = static_cast<WORD>(channels);
    format.nSamplesPerSec = rate;
    format.wBitsPerSample = static_cast<WORD>(bits);
    format.nBlockAlign = static_cast<WORD>(channels * bits / 8);
    format.nAvgBytesPerSec = rate * format.nBlockAlign;
    return format;
}

} // namespace

snd_pcm_format_t SampleFormat(unsigned bits) {
    return bits == 8 ? SND_PCM_FORMAT_U8 : SND_PCM_FORMAT_S16_LE;
}

std::string FormatText(const WAVEFORMATEX& format) {
    char text[64];
    std::snprintf(text, sizeof text, "%u Hz, %u Bit, %s", format.nSamplesPerSec,
                  unsigned{format.wBitsPerSample}, format.nChannels == 1 ? "Mono" : "Stereo");
    return text;
}

bool ParseFormatText(const std::string& text, WAVEFORMATEX& format) {
    unsigned rate = 0, bits = 0;
    char channels[16] = {};
    // The channel word is read up to the next whitespace, so anything after it is ignored. Rates
    // outside 1 to 192000 and sample sizes other than 8 or 16 are refused.
    if (std::sscanf(text.c_str(), "%u Hz, %u Bit, %15s", &rate, &bits, channels) != 3 ||
        rate == 0 || rate > 192000 || (bits != 8 && bits != 16)) {
        return false;
    }
    if (std::strcmp(channels, "Mono") == 0) {
        format = MakeFormat(rate, bits, 1);
    } else if (std::strcmp(channels, "Stereo") == 0) {
        format = MakeFormat(rate, bits, 2);
    } else {
        return false;
    }
    return true;
}

std::vector<std::string> CaptureDevices() {
    std::vector<std::string> devices;
    void** hints = nullptr;
    // A card index of -1 asks for the hints of every card; on failure the list is empty.
    if (snd_device_name_hint(-1, "pcm", &hints) < 0) {
        return devices;
    }
    for (void** hint = hints; *hint != nullptr; ++hint) {
        char* name = snd_device_name_get_hint(*hint, "NAME");
        char* direction = snd_device_name_get_hint(*hint, "IOID");
        // No direction means the device does both.
        if (name != nullptr && (direction == nullptr || std::strcmp(direction, "Input") == 0)) {
            devices.emplace_back(name);
        }
        std::free(name);
        std::free(direction);
    }
    snd_device_name_free_hint(hints);
    return devices;
}

std::vector<WAVEFORMATEX> AcceptedFormats(const std::string& device) {
    std::vector<WAVEFORMATEX> formats;
    snd_pcm_t* pcm = nullptr;
    // Opened non-blocking so that a busy device fails at once instead of waiting; a device that
    // cannot be opened yields an empty list.
    if (snd_pcm_open(&pcm, device.c_str(), SND_PCM_STREAM_CAPTURE, SND_PCM_NONBLOCK) < 0) {
        return formats;
    }
    snd_pcm_hw_params_t* any = nullptr;
    snd_pcm_hw_params_t* trial = nullptr;
    snd_pcm_hw_params_malloc(&any);
    snd_pcm_hw_params_malloc(&trial);
    if (any != nullptr && trial != nullptr && snd_pcm_hw_params_any(pcm, any) >= 0) {
        for (unsigned rate : kRates) {
            for (unsigned bits : kBits) {
                for (unsigned channels : kChannels) {
                    // Each try starts from a fresh copy of the full space, so constraints set by
                    // an earlier try never narrow the next. The rate must match exactly.
                    snd_pcm_hw_params_copy(trial, any);
                    if (snd_pcm_hw_params_set_format(pcm, trial, SampleFormat(bits)) == 0 &&
                        snd_pcm_hw_params_set_channels(pcm, trial, channels) == 0 &&
                        snd_pcm_hw_params_set_rate(pcm, trial, rate, 0) == 0) {
                        formats.push_back(MakeFormat(rate, bits, channels));
                    }
                }
            }
        }
    }
    snd_pcm_hw_params_free(trial);
    snd_pcm_hw_params_free(any);
    snd_pcm_close(pcm);
    return formats;
}

} // namespace kestra
