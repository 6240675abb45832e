#pragma once

#include <cstdint>
#include <string>
#include <vector>

// One band of a channel plan: channels first to last, their video carriers spacing apart.
struct CChannelBand {
    int first = 0;
    int last = 0;
    std::uint32_t firstCarrierKhz = 0;
    std::uint32_t spacingKhz = 0;
};

// An analogue television channel plan: the channels' video carrier frequencies and the video
// standard broadcast on them (V4L2's standard bits).
struct CChannelPlan {
    std::string name;
    std::uint64_t standard = 0;
    std::vector<CChannelBand> bands;
};

const std::vector<CChannelPlan>& GetChannelPlans();
// Null for a name that is not one of the plans.
const CChannelPlan* FindChannelPlan(const std::string& name);
// The plan of the territory of a locale name such as "en_US.UTF-8"; Western Europe for the
// territories without a plan of their own.
const CChannelPlan& ChannelPlanForLocale(const std::string& locale);
// The plan of the process's locale (LC_ALL, LC_MESSAGES, LANG).
const CChannelPlan& DefaultChannelPlan();

// Tuner frequencies are in 62.5 kHz units, or 62.5 Hz with lowUnits. False for a channel the
// plan does not have.
bool ChannelToFrequency(const CChannelPlan& plan, int channel, bool lowUnits,
                        std::uint32_t& frequency);
// The plan's channel whose carrier is within half a channel of the frequency; false for none.
bool FrequencyToChannel(const CChannelPlan& plan, std::uint32_t frequency, bool lowUnits,
                        int& channel);
