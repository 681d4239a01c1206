// A Delete as the stored roll remembers it while the file moves into the
// bin, so that a program killed at any point of it leaves the item listed
// or in the bin, never a stored row for a file that the bin holds.
//
// The stored item carries {"trashing": {"from": <its path>}} (a member
// older readers ignore) before the bin moves its file; the item and its
// mark go once the bin holds the file. The next load stores the roll again
// after a Delete that was cut off: without the item when its file has left
// its place, with it (and without the mark) when the file is still there.
#pragma once

#include "services/camera_item.h"

#include "json_files.h"

#include <QString>

#include <optional>
#include <vector>

namespace kelvo {

struct RollTrash {
  QString from;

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
