#pragma once

#include <cstdint>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

namespace qm::test {

// What ffprobe reports about a file, as its "flat" output: keys such as
// "streams.stream.0.codec_name" or "packets.packet.3.pts_time", values without quotes.
using ProbeResult = std::map<std::string, std::string>;
ProbeResult ProbeAvi(const std::filesystem::path& file);

// The presentation times (seconds) of the non-empty packets of one stream, in file order.
std::vector<double> PacketTimes(const ProbeResult& probe, int stream);

// What "ffmpeg -v error" says while decoding the whole file; empty for a clean file.
std::string DecodeErrors(const std::filesystem::path& file);

// The first video frame decoded by ffmpeg as top-down B,G,R rows.
std::vector<std::uint8_t> DecodeFirstFrameBgr(const std::filesystem::path& file);

// Every decoded video frame, in decoding order, each as top-down B,G,R rows; no frame is
// repeated or dropped to fit a frame rate.
std::vector<std::vector<std::uint8_t>> DecodeFramesBgr(const std::filesystem::path& file, int width,
                                                       int height);

// The audio stream decoded to signed 16-bit little-endian samples.
std::vector<std::uint8_t> DecodeAudioS16(const std::filesystem::path& file);

// Runs ffmpeg with the arguments (quiet, no input from the terminal, overwriting the output);
// true when it succeeded.
bool RunFfmpeg(const std::string& arguments);

} // namespace qm::test
