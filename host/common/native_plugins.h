// The registration of the native services, in their fixed order.
#pragma once

#include "kelvo_engine.h"

namespace kelvo::host {

void RegisterNativePlugins(KelvoEngineRef engine);

}  // namespace kelvo::host
