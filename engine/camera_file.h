#pragma once

#include <string>
#include <vector>

class CIniFile;
class CQuillmereDoc;

// The camera file (".qlm", and the template "Default.qm"): every setting of a camera as a key
// of one of seventeen sections, in a fixed order. Both work on a copy of the camera's records
// and take their lock only to copy, so the caller must not hold it.

// Writes every key into the file's lines. Keys already there keep their place, so lines the
// program does not know survive; passwords are written scrambled.
void WriteCameraFile(const CQuillmereDoc& doc, CIniFile& file);

// What a camera file held that could not be used, each as "[section] key".
struct CameraFileProblems {
    // Values that were not numbers or out of range: those fields keep what they held.
    std::vector<std::string> unusable;
    // Schedule entries that do not parse ("[Time Activity] Time 3"): left out of the schedule.
    std::vector<std::string> dropped;

    bool Any() const { return !unusable.empty() || !dropped.empty(); }
};

// Reads every key the file holds over what the document holds (the built-in defaults and the
// template's); a missing key leaves the field as it was.
CameraFileProblems ReadCameraFile(const CIniFile& file, CQuillmereDoc& doc);
