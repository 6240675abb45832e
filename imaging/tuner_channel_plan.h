#pragma once

#include "platform/capture/channel_plans.h"

#include <string>

// The channel plan the tuners use: the one chosen in the tuner dialog, kept in the program's
// settings as "TV Channel Plan", else the plan of the locale's territory.
const CChannelPlan& GetTunerChannelPlan();
void SetTunerChannelPlan(const std::string& name);
