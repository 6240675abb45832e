#pragma once

#include <ctime>
#include <string>

// The local time of day of a moment, "HH:MM:SS", as the status bar and the notices show it.
std::string TimeOfDay(std::time_t time);
