// The names under which incoming media files are kept: a cleaned file name
// for an item's kind, the dated stamp of generated names, and the first name
// not yet taken in a folder. Holds no state and touches no files.
#pragma once

#include <QDateTime>
#include <QString>

#include <functional>
#include <optional>

namespace kelvo {

class MediaNames {
 public:
  MediaNames() = delete;

  // The file name (no folder) under which `name` (a file name or a whole
  // path, either separator) is kept as an item of `kind` ("photo", "video"
  // or "audio"; any other text is a photo). Leading runs of ten or more
  // digits and "_" are dropped; a missing extension becomes the kind's; a
  // stem that is empty or only digits becomes a generated name stamped with
  // `at` (by default the current local time).
  static QString clean(const QString& name, const QString& kind, std::optional<QDateTime> at = std::nullopt);

  // `time` as YYYYMMDD_HHMMSS in its own zone; fractions are dropped.
  static QString stamp(const QDateTime& time);

  // `name` when `taken` says it is free, else the first free of
  // "stem (2).ext", "stem (3).ext", ..., asking `taken` once per candidate.
  static QString free(const QString& name, const std::function<bool(const QString&)>& taken);
};

}  // namespace kelvo
