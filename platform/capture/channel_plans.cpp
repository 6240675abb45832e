/*
 * Holds the built-in analogue TV channel plans and converts between channel numbers and tuner
 * frequencies. The plans live in one static table built on first use. Lookups by name, by locale
 * territory or by the process's locale environment all return references or pointers into that
 * table, which stay valid for the program's life. Conversions between channels and frequencies
 * pass through hertz, so both tuner unit sizes share one path.
 */
#include "platform/capture/channel_plans.h"

#include <cstdlib>
#include <linux/videodev2.h>
#include <strings.h>

namespace {

constexpr std::uint64_t kUnitHz = 62500;
constexpr std::uint64_t kLowUnitHz = 625; // tenths of a hertz: 62.5 Hz
constexpr std::uint64_t kLowUnitScale = 10;
constexpr std::uint64_t kHzPerKhz = 1000;

const std::vector<CChannelPlan>& Plans() {
    // Each band gives its first channel, last channel, first video carrier in kHz and spacing in
    // kHz; ChannelPlanForLocale picks plans by position, so their order matters.
    static const std::vector<CChannelPlan> plans = {
        {"North America Broadcast",
         V4L2_STD_NTSC_M,
         {{2, 4, 55250, 6000}, {5, 6, 77250, 6000}, {7, 13, 175250, 6000}, {14, 69, 471250, 6000}}},
        {"North America Cable",
         V4L2_STD_NTSC_M,
         {{1, 1, 73250, 6000},
          {2, 4, 55250, 6000},
          {5, 6, 77250, 6000},
          {7, 13, 175250, 6000},
          {14, 22, 121250, 6000},
          {23, 94, 217250, 6000},
          {95, 99, 91250, 6000},
          {100, 125, 649250, 6000}}},
        {"Western Europe",
         V4L2_STD_PAL_BG,
         {{2, 4, 48250, 7000}, {5, 12, 175250, 7000}, {21, 69, 471250, 8000}}},
        {"Japan",
         V4L2_STD_NTSC_M_JP,
         {{1, 3, 91250, 6000},
          {4, 7, 171250, 6000},
          {8, 12, 193250, 6000},
          {13, 62, 471250, 6000}}},
    };
    return plans;
}

std::uint64_t ToHz(std::uint32_t frequency, bool lowUnits) {
    // Low units are 62.5 Hz each, worked out as frequency * 625 / 10 so the arithmetic stays in
    // integers.
    return lowUnits ? frequency * kLowUnitHz / kLowUnitScale : frequency * kUnitHz;
}

std::uint32_t FromHz(std::uint64_t hz, bool lowUnits) {
    return static_cast<std::uint32_t>(lowUnits ? hz * kLowUnitScale / kLowUnitHz : hz / kUnitHz);
}

std::string Territory(const std::string& locale) {
    const std::size_t underscore = locale.find('_');
    if (underscore == std::string::npos) {
        return {};
    }
    // "en_US.UTF-8" gives "US"; a name without an underscore, such as "C", gives an empty
    // territory and so the Western Europe plan.
    return locale.substr(underscore + 1, 2);
}

} // namespace

const std::vector<CChannelPlan>& GetChannelPlans() {
    return Plans();
}

const CChannelPlan* FindChannelPlan(const std::string& name) {
    for (const CChannelPlan& plan : Plans()) {
        // Names match without regard to case.
        if (strcasecmp(plan.name.c_str(), name.c_str()) == 0) {
            return &plan;
        }
    }
    return nullptr;
}

const CChannelPlan& ChannelPlanForLocale(const std::string& locale) {
    const std::string territory = Territory(locale);
    if (territory == "US" || territory == "CA" || territory == "MX") {
        return Plans()[0];
    }
    if (territory == "JP") {
        return Plans()[3];
    }
    return Plans()[2];
}

const CChannelPlan& DefaultChannelPlan() {
    // The first of these variables that is set to a non-empty value decides; when none is set, the
    // empty locale yields Western Europe.
    for (const char* variable : {"LC_ALL", "LC_MESSAGES", "LANG"}) {
        const char* value = std::getenv(variable);
        if (value && *value) {
            return ChannelPlanForLocale(value);
        }
    }
    return ChannelPlanForLocale("");
}

bool ChannelToFrequency(const CChannelPlan& plan, int channel, bool lowUnits,
                        std::uint32_t& frequency) {
    for (const CChannelBand& band : plan.bands) {
        if (channel >= band.first && channel <= band.last) {
            const std::uint64_t khz =
                band.firstCarrierKhz +
                static_cast<std::uint64_t>(channel - band.first) * band.spacingKhz;
            // North America Broadcast channel 7: 175250 kHz is 175,250,000 Hz, which is 2804 units
            // of 62.5 kHz or 2,804,000,000 low units.
            frequency = FromHz(khz * kHzPerKhz, lowUnits);
            return true;
        }
    }
    return false;
}

bool FrequencyToChannel(const CChannelPlan& plan, std::uint32_t frequency, bool lowUnits,
                        int& channel) {
    const std::uint64_t hz = ToHz(frequency, lowUnits);
    for (const CChannelBand& band : plan.bands) {
        for (int candidate = band.first; candidate <= band.last; ++candidate) {
            const std::uint64_t carrier =
                (band.firstCarrierKhz +
                 static_cast<std::uint64_t>(candidate - band.first) * band.spacingKhz) *
                kHzPerKhz;
            const std::uint64_t distance = hz > carrier ? hz - carrier : carrier - hz;
            // A carrier matches when it is closer than half the band's spacing, and the first
            // match in table order wins: 2850 units (178,125,000 Hz) lies 2.875 MHz from channel
            // 7's carrier, so it gives 7.
            if (distance * 2 < band.spacingKhz * kHzPerKhz) {
                channel = candidate;
                return true;
            }
        }
    }
    return false;
}
