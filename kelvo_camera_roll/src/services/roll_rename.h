// A rename as the stored roll remembers it while the file and its drafts
// move, so that a program killed at any point of it leaves the item under
// one name, with its own time and its drafts under that name.
//
// The stored item carries {"renaming": {"from", "to"}} (a member older
// readers ignore): first on the item still at "from", before the file is
// renamed; then on the item at "to", until its drafts have moved there.
// The next load lists the item wherever its file lies and moves the drafts
// of a rename whose file moved.
#pragma once

#include "services/camera_item.h"

#include "json_files.h"

#include <QString>

#include <optional>
#include <vector>

namespace kelvo {

struct RollRename {
  QString from;
  QString to;

  Json toJson() const;
  // The rename the stored item `element` carries, or nothing.
  static std::optional<RollRename> of(const Json& element);
  // Every rename the stored roll text carries (none when it is not JSON).
  static std::vector<RollRename> allIn(const QString& text);

  // Whether the stored form of an item at `path` carries this rename.
  bool marks(const QString& path) const;

  // Lists each item a rename marks where its file lies now: under "to"
  // once the file is there and no longer at "from", else under "from".
  // Answers the renames whose file moved (their drafts still to follow)
  // and sets `changed` when any item carried a mark. Blocks.
  static std::vector<RollRename> finishAll(std::vector<CameraItem>& items, const std::vector<RollRename>& steps,
                                           bool& changed);
};

}  // namespace kelvo
