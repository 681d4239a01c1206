// A Delete as the stored roll remembers it while the file moves into the
// bin, so that a program killed at any point of it leaves the item listed
// or in the bin, never a stored row for a file that the bin holds, and the
// bin's entry keeps the item as the roll stored it.
//
// The stored item carries {"trashing": {"from": <its path>, "at": <the
// microseconds before the move>}} (a member older readers ignore) before
// the bin moves its file; the item and its mark go once the bin holds the
// file. The next load stores the roll again after a Delete that was cut
// off: without the item when its file has left its place, with it (and
// without the mark) when the file is still there. A file the bin took in
// without listing it (a kill between its move and its index) gets the
// stored item back as its entry's "cameraItem".
#pragma once

#include "services/camera_item.h"

#include "json_files.h"

#include <QString>

#include <cstdint>
#include <optional>
#include <vector>

namespace kelvo {

struct RollTrash {
  QString from;
  std::int64_t at = 0;
  Json item;  // the item as stored, without its mark

  Json toJson() const;
  // The Delete the stored item `element` carries, or nothing.
  static std::optional<RollTrash> of(const Json& element);
  // Every Delete the stored roll text carries (none when it is not JSON).
  static std::vector<RollTrash> allIn(const QString& text);

  // Sets `changed` when any of `items` carries a Delete, so the load stores
  // the roll again; the rescan of the load then drops an item whose file
  // has gone. Blocks.
  static void finishAll(const std::vector<CameraItem>& items, const std::vector<RollTrash>& steps, bool& changed);
};

}  // namespace kelvo
