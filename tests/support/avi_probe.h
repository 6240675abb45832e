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

} // namespace qm::test
