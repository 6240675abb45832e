#include "engine/rate_limit.h"

// Sets the last run far in the past, so the first run is never held back.
void CRateLimit::Open() {
    std::tm local{};
    local.tm_year = 70;
    local.tm_mday = 1;
    local.tm_hour = 1;
    local.tm_isdst = -1;
    store(std::mktime(&local));
}
