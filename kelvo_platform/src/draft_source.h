// What a draft remembers of the file it edits: its path, its size, its
// last change and a fingerprint of its bytes, as they were when the edit
// began. A draft whose file has since been deleted or given other content
// (a run killed in the editor's Done, after the result took the file's
// place) belongs to nothing any more; a file only renamed (its draft moved
// with it) or only touched (a sync tool setting its time) is still the one
// the draft was made from.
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
  QString content;             // SHA-256 of the bytes in hex; empty in marks kept before it was

  // The file at `path` as it is now, its bytes read for the fingerprint;
  // nothing when it is not a file or cannot be read. Reads the disk.
  static std::optional<DraftSource> of(const QString& path);
  // The file at `path` as it is now, beside a draft's mark `known` (none
  // without a draft): with the mark's size and time it takes the mark's
  // fingerprint, with its size and another time its bytes are read for
  // one, else it has none yet (fingerprint() reads it). Nothing when it is
  // not a file, or its bytes were to be read and cannot be. Reads the disk.
  static std::optional<DraftSource> now(const QString& path, const std::optional<DraftSource>& known);
  // This mark with the fingerprint of the file's bytes, read while the file
  // keeps this size and time; nothing when it changed or cannot be read.
  // Reads the whole file.
  std::optional<DraftSource> fingerprint() const;

  // The mark a draft stores under "source"; nothing when it is absent or
  // any of its fields is missing or of the wrong type.
  static std::optional<DraftSource> fromDraft(const Json& draft);
  // Puts the mark into `draft` under "source".
  void putInto(Json& draft) const;

  // Whether `now` (the file as it is) holds the bytes this mark was made
  // from: the same size, and the same time or the same fingerprint.
  bool sameContent(const DraftSource& now) const;

  // Whether the file is known to be another now: gone from a folder that is
  // still there, or there with another size or other bytes. A file whose
  // folder is missing (a drive not mounted) is not known to be gone. Reads
  // the disk, the whole file only when its time changed.
  bool outdated() const;

  bool operator==(const DraftSource&) const = default;
};

}  // namespace kelvo
