/*
 * Runs ffprobe and ffmpeg through the shell and turns their standard output into a key/value map,
 * packet times or raw bytes. ProbeAvi parses ffprobe's flat output into the map that PacketTimes
 * walks by packet index; the decode helpers return ffmpeg's output bytes whole or split into
 * frames.
 */
#include "support/avi_probe.h"

#include "support/command_output.h"

#include <cstdio>
#include <cstdlib>
#include <sys/wait.h>

namespace qm::test {

namespace {

std::string Quoted(const std::filesystem::path& file) {
    // Single quotes keep a path with spaces one shell argument.
    return "'" + file.string() + "'";
}

} // namespace

ProbeResult ProbeAvi(const std::filesystem::path& file) {
    std::string text = CommandOutput(
        "ffprobe -v error -show_format -show_streams -show_packets -of flat " + Quoted(file));
    ProbeResult result;
    std::size_t start = 0;
    // Each line is cut at its first '='; lines without one are skipped, a last line without
    // newline is still read, and a repeated key keeps its last value.
    while (start < text.size()) {
        std::size_t end = text.find('\n', start);
        if (end == std::string::npos) {
            end = text.size();
        }
        std::string line = text.substr(start, end - start);
        std::size_t equals = line.find('=');
        if (equals != std::string::npos) {
            std::string value = line.substr(equals + 1);
            // Only values quoted at both ends lose the quotes: name="abc" stores abc.
            if (value.size() >= 2 && value.front() == '"' && value.back() == '"') {
                value = value.substr(1, value.size() - 2);
            }
            result[line.substr(0, equals)] = value;
        }
        start = end + 1;
    }
    return result;
}

std::vector<double> PacketTimes(const ProbeResult& probe, int stream) {
    std::vector<double> times;
    // The walk stops at the first index without stream_index; empty packets are skipped, and at,
    // stoi or stod throw when size or pts_time is missing or not numeric.
    for (int i = 0;; ++i) {
        std::string prefix = "packets.packet." + std::to_string(i) + ".";
        auto index = probe.find(prefix + "stream_index");
        if (index == probe.end()) {
            return times;
        }
        if (std::stoi(index->second) == stream && std::stoi(probe.at(prefix + "size")) > 0) {
            times.push_back(std::stod(probe.at(prefix + "pts_time")));
        }
    }
}

std::string DecodeErrors(const std::filesystem::path& file) {
    // 2>&1 puts ffmpeg's messages into the captured text; the null output writes none.
    return CommandOutput("ffmpeg -nostdin -v error -i " + Quoted(file) + " -f null - 2>&1");
}

std::vector<std::uint8_t> DecodeFirstFrameBgr(const std::filesystem::path& file) {
    std::string bytes = CommandOutput("ffmpeg -nostdin -v error -i " + Quoted(file) +
                                      " -frames:v 1 -f rawvideo -pix_fmt bgr24 -");
    return {bytes.begin(), bytes.end()};
}

std::vector<std::vector<std::uint8_t>> DecodeFramesBgr(const std::filesystem::path& file, int width,
                                                       int height) {
    const std::string bytes =
        CommandOutput("ffmpeg -nostdin -v error -i " + Quoted(file) +
                      " -map 0:v -fps_mode passthrough -f rawvideo -pix_fmt bgr24 -");
    // Three bytes per pixel: 320 by 240 gives 230400 per frame; a trailing partial frame is
    // dropped, and a zero size yields no frames.
    const std::size_t frameSize = static_cast<std::size_t>(width) * height * 3;
    std::vector<std::vector<std::uint8_t>> frames;
    for (std::size_t at = 0; frameSize > 0 && at + frameSize <= bytes.size(); at += frameSize) {
        frames.emplace_back(bytes.begin() + static_cast<long>(at),
                            bytes.begin() + static_cast<long>(at + frameSize));
    }
    return frames;
}

std::vector<std::uint8_t> DecodeAudioS16(const std::filesystem::path& file) {
    const std::string bytes =
        CommandOutput("ffmpeg -nostdin -v error -i " + Quoted(file) + " -map 0:a -f s16le -");
    return {bytes.begin(), bytes.end()};
}

bool RunFfmpeg(const std::string& arguments) {
    return std::system(("ffmpeg -nostdin -v error -y " + arguments).c_str()) == 0;
}

} // namespace qm::test
