/*
 * Reads and stores the name of the TV channel plan under the user's profile registry key.
 */
#include "imaging/tuner_channel_plan.h"

#include "platform/registry.h"
#include "platform/registry_profile.h"

namespace {

constexpr const char* kChannelPlanValue = "TV Channel Plan";

} // namespace

const CChannelPlan& GetTunerChannelPlan() {
    const std::string name =
        CRegistry(qm::GetProfileKey(), HKEY_CURRENT_USER).ReadString(kChannelPlanValue);
    const CChannelPlan* plan = FindChannelPlan(name);
    // A missing or unknown name falls back to the default plan.
    return plan ? *plan : DefaultChannelPlan();
}

void SetTunerChannelPlan(const std::string& name) {
    // An unknown name is not written, so the stored name stays.
    if (FindChannelPlan(name)) {
        CRegistry(HKEY_CURRENT_USER)
            .WriteSubKeyString(kChannelPlanValue, name, qm::GetProfileKey());
    }
}
