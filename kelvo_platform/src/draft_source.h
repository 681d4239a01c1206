// What a draft remembers of the file it edits: its path, its size and its
// last change, as they were when the edit began. A draft whose file has
// since been deleted or replaced (a run killed in the editor's Done, after
// the result took the file's place) belongs to nothing any more.
#pragma once

#include "json_files.h"

#include <QString>

#include <cstdint>
#include <optional>

namespace kelvo {

struct DraftSource {
  QString path;
  std::int64_t size = 0;
  std::int64_t changedMs = 0;  // last change, milliseconds since the epoch

  // The file at `path` as it is now; nothing when it is not a file. Reads
  // the disk.
  static std::optional<DraftSource> of(const QString& path);

  // The mark a draft stores under "source"; nothing when it is absent or
  // any of its fields is missing or of the wrong type.
  static std::optional<DraftSource> fromDraft(const Json& draft);
  // Puts the mark into `draft` under "source".
  void putInto(Json& draft) const;

  // Whether the file is known to be another now: gone from a folder that is
  // still there, or there with another size or time. A file whose folder is
  // missing (a drive not mounted) is not known to be gone. Reads the disk.
  bool outdated() const;

  bool operator==(const DraftSource&) const = default;
};

}  // namespace kelvo
