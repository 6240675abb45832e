#pragma once

#include "platform/win_types.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <vector>

namespace qm::test {

constexpr char kKestraTestDevice[] = "kestratest";
constexpr char kKestraTestFormat[] = "8000 Hz, 16 Bit, Mono";

// Declares an ALSA capture device that plays back `samples` (in kKestraTestFormat) in the
// process's private HOME; ALSA reads its configuration once per process.
inline void DeclareKestraTestDevice(const std::vector<BYTE>& samples) {
    std::filesystem::path home = std::getenv("HOME");
    std::ofstream(home / "kestra_input.raw", std::ios::binary)
        .write(reinterpret_cast<const char*>(samples.data()),
               static_cast<std::streamsize>(samples.size()));
    std::ofstream(home / ".asoundrc")
        << "pcm." << kKestraTestDevice << " {\n"
        << "  type file\n  slave.pcm \"null\"\n  file \"/dev/null\"\n"
        << "  infile \"" << (home / "kestra_input.raw").string() << "\"\n  format \"raw\"\n"
        << "  hint { show on description \"file-fed test source\" }\n}\n";
}

// Twenty seconds of kKestraTestFormat in which every byte differs from its neighbours: long
// enough that a slow test never reads past the end of the file into silence.
inline std::vector<BYTE> KestraTestSamples() {
    std::vector<BYTE> samples(20 * 16000);
    for (std::size_t i = 0; i < samples.size(); ++i) {
        samples[i] = static_cast<BYTE>(i * 13 + i / 256);
    }
    return samples;
}

} // namespace qm::test
