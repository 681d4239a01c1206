// An editor's result taking an item's place, as the stored roll remembers
// it while the files change, so that a program killed at any point of it
// leaves one item at the next start: the old one, or the edited one.
//
// The stored item carries {"replacing": {"from", "to", "mime"[, "keepName"][, "editor"]}}
// (a member older readers ignore): first on the old item at "from", before
// the edited copy "to" is made; then on the new item at "to", before the
// old file is deleted and, where names are not dated, the copy takes the
// item's own name "keepName" once the old file has gone.
//
// The drafts of the old file follow the new one, all but the draft of the
// editor whose result it is ("editor", a draft kind): that one is an edit
// of a file that is gone, and goes.
#pragma once

#include "services/camera_item.h"

#include "json_files.h"

#include <QString>

#include <optional>
#include <vector>

namespace kelvo {

struct RollReplacement {
  QString from;  // the old item's file
  QString to;    // the edited copy
  QString mime;
  std::optional<QString> keepName;  // the path the copy takes once `from` has gone
  std::optional<QString> editor;    // the draft kind of the editor whose result it is

  Json toJson() const;
  // The step that the stored item `element` carries, or nothing.
  static std::optional<RollReplacement> of(const Json& element);

  // Every step the stored roll text carries (none when it is not JSON).
  static std::vector<RollReplacement> allIn(const QString& text);

  // Brings the items of the stored list in line with the steps they carry,
  // finishing a replacement whose copy is whole and undoing one whose copy
  // was never made; those finished under another path go to `replaced`,
  // their `to` the path the item has now (their drafts still to follow).
  // Whether any item changed. Blocks.
  static bool finishAll(std::vector<CameraItem>& items, const std::vector<RollReplacement>& steps,
                        std::vector<RollReplacement>& replaced);

  // After the old file has gone: the copy renamed to `keepName` when that
  // is free; the path the copy has now. Blocks.
  QString takeOwnName() const;
};

}  // namespace kelvo
