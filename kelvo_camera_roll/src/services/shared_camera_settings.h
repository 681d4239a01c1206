// The exchange through which the shared camera settings would be published
// and a newer snapshot taken in. This desktop system has no such exchange:
// it knows no snapshot and publishes nothing beyond encoding the snapshot.
#pragma once

#include "json_files.h"

#include <qcoro/qcorotask.h>

#include <cstdint>
#include <optional>

namespace kelvo {

struct SharedSnapshot {
  std::int64_t at = 0;  // its change stamp, milliseconds since the epoch
  Json settings;        // the shared settings map
};

class SharedCameraSettings {
 public:
  SharedCameraSettings() = delete;

  // The newest shared snapshot known: always nothing here.
  static QCoro::Task<std::optional<SharedSnapshot>> newest();
  // Hands over a stamp and a snapshot; encodes it when `at` is above 0.
  static QCoro::Task<void> publish(std::int64_t at, Json settings);
};

}  // namespace kelvo
