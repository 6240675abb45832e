/*
 * Formats a moment as local "HH:MM:SS" through localtime_r and strftime.
 */
#include "shell/time_of_day.h"

std::string TimeOfDay(std::time_t time) {
    std::tm local{};
    localtime_r(&time, &local);
    char text[16];
    std::strftime(text, sizeof text, "%H:%M:%S", &local);
    return text;
}
