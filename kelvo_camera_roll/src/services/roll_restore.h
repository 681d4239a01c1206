// A Put back as the stored roll remembers it while the file leaves the
// bin, so that a program killed at any point of it leaves the item listed
// in the roll under its own time or kept in the bin, never both, never
// neither.
//
// The item is stored at the path it goes back to, carrying
// {"restoring": <the bin's entry>} (a member older readers ignore), before
// the bin moves the file; the mark goes once the bin has let it go. The
// next load keeps an item so marked when its file came back, and drops it
// when the file is still in the bin. The item's drafts, kept under its path
// in the bin, follow it to where it came back before the mark goes.
#pragma once

#include "services/camera_item.h"

#include "json_files.h"
#include "trash_entry.h"

#include <QString>

#include <optional>
#include <vector>

namespace kelvo {

struct RollRestore {
  TrashEntry entry;
  QString to;  // where the file goes back

  // The Put back the stored item `element` carries, or nothing.
  static std::optional<RollRestore> of(const Json& element);
  // Every Put back the stored roll text carries (none when it is not JSON).
  static std::vector<RollRestore> allIn(const QString& text);

  // Keeps each item a Put back marks when its file is back (deleting what
  // a copy across drives left in the bin), drops it when the file is still
  // in the bin. Answers the entries the bin may still list with their file
  // gone; the steps whose file is back go to `cameBack` (their drafts still to
  // follow), and `changed` is set when any item was marked. Blocks.
  static std::vector<TrashEntry> finishAll(std::vector<CameraItem>& items, const std::vector<RollRestore>& steps,
                                           bool& changed, std::vector<RollRestore>& cameBack);
};

}  // namespace kelvo
