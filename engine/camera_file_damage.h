#pragma once

#include <cstdint>
#include <string>

// A camera file holds a few hundred short lines; anything far larger is some other file, which
// must not be read into memory nor be overwritten by a later save.
constexpr std::uintmax_t kMaxCameraFileSize = 1024 * 1024;

// What is wrong with a camera file's bytes, found before a key is read. The file still opens
// with what can be read of it (its other settings keep their defaults), and the user is told.
struct CameraFileDamage {
    bool empty = false;
    // A zero byte or another control character: no camera file holds one.
    bool notText = false;
    // Not one "[section]" line.
    bool noSection = false;
    // The last line, which has no line feed: the file was cut short in the middle of it.
    std::string cutLine;

    bool Any() const { return empty || notText || noSection || !cutLine.empty(); }
};

// Judges the bytes of a camera file and takes a cut last line off them, so that no half value
// (a folder missing its end, a number missing its last digits) is read.
CameraFileDamage CheckCameraFileText(std::string& text);

// The reasons, as sentences of the message that names the file.
std::string DescribeCameraFileDamage(const CameraFileDamage& damage);
