#pragma once

#include <string>
#include <vector>

class CImageEntry;
class CCameraContext;

// The argument vector of a camera's alarm program: the program as one argument, then the
// parameter text split at blanks outside double quotes (the quotes only group and are dropped),
// each part with its keywords expanded for the record. A keyword's value stays inside its
// argument whatever blanks, quotes or ";" it holds, and no shell ever reads the vector. The
// alarm and the settings page's test run the program alike through it.
std::vector<std::string> BuildProgramArguments(CCameraContext* camera, const std::string& program,
                                               const std::string& commandLine,
                                               const CImageEntry* record);

// The parameter text's parts before expansion.
std::vector<std::string> SplitArguments(const std::string& text);
