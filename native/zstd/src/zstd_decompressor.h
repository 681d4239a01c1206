// The zstd service's implementation, made directly by tests.
#pragma once

#include "kelvo/zstd/zstd_service.h"

#include <memory>

namespace kelvo {

KELVO_SERVICE_EXPORT std::unique_ptr<ZstdService> makeZstdService();

}  // namespace kelvo
