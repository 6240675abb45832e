#pragma once

#include "engine/capture_settings.h"

// What a camera takes on when its source changes to another kind: the screen starts on its
// second ratio, and pictures fetched from an address or the screen are compared less often
// and alarm at once, since they change slowly.
void ApplySourceTypeDefaults(CCaptureSettings& settings, int type);
