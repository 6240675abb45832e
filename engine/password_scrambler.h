#pragma once

#include <string>

// The stored form of a password that must be sent again later: four characters per byte, so it
// is not readable at a glance in a camera file or the settings. This is not encryption.
std::string ScramblePassword(const std::string& password);

// The password of a stored form; a form beginning with "plain:" (any case) holds it in clear.
std::string UnscramblePassword(const std::string& stored);

// True when stored is exactly the scrambled form of a password, which it then gives.
bool UnscrambleIfScrambled(const std::string& stored, std::string& password);
