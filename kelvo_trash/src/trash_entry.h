// One trashed item: where it lies in its bin, where it came from, when it
// was trashed (microseconds since the epoch, written as local time), whether
// it was a folder, and the caller's own map, passed through unchanged.
#pragma once

#include "json_files.h"

#include <QString>

#include <cstdint>
#include <optional>

namespace kelvo {

class TrashEntry {
 public:
  TrashEntry(QString bin, QString from, std::int64_t at, bool folder, std::optional<Json> extra = std::nullopt);

  const QString& bin() const { return bin_; }
  const QString& from() const { return from_; }
  std::int64_t at() const { return at_; }
  bool folder() const { return folder_; }
  const std::optional<Json>& extra() const { return extra_; }
  // Whether the bin knows where the item came from. An item found in the
  // bin without its entry has an empty `from`: its owner says where it goes.
  bool originKnown() const { return !from_.isEmpty(); }
  // The item's own name: the last segment of `from`, or when the origin is
  // not known, its name in the bin without the stamp.
  QString name() const;

  // {"bin", "from", "at", "folder"[, "extra"]} in that order.
  Json toJson() const;
  // Nothing unless "bin" and "from" are strings and "at" reads as an
  // ISO-8601 time; "folder" is true only for JSON true; "extra" is kept
  // only when it is an object.
  static std::optional<TrashEntry> fromJson(const Json& value);

  friend bool operator==(const TrashEntry&, const TrashEntry&) = default;

 private:
  QString bin_;
  QString from_;
  std::int64_t at_;
  bool folder_;
  std::optional<Json> extra_;
};

}  // namespace kelvo
