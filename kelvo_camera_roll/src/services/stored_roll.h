// Reading the stored roll ("camera.roll"): the items that read, and whether
// anything in the stored value did not (it is then kept aside before the
// roll is stored again, so that nothing in it is lost unseen).
#pragma once

#include "services/camera_item.h"

#include <QString>

#include <optional>
#include <vector>

namespace kelvo {

struct StoredRoll {
  std::vector<CameraItem> items;  // the elements that read as items, in stored order
  // The value is not text, not JSON, not a list, or holds an element that
  // does not read as an item.
  bool damaged = false;
};

// The roll stored as `text`; nothing stands for a stored value that is not
// text.
StoredRoll readStoredRoll(const std::optional<QString>& text);

}  // namespace kelvo
