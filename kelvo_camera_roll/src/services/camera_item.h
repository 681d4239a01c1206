// One item of the camera roll: a photo, video or sound file the user keeps,
// when it was taken, its spoken words and, for one half of a dual
// recording, its pair. Immutable: a change makes a new item.
//
// Its JSON form is the one stored under "camera.roll":
//   {"path", "name", "mime", "kind", "takenAt"[, "words"][, "pairId"][, "side"]}
// with "takenAt" in UTC, e.g. 2024-05-01T10:20:30.123Z, or
// 2024-05-01T10:20:30.123456Z when the microseconds are not zero.
#pragma once

#include "services/camera_media.h"
#include "services/timed_words.h"

#include "json_files.h"

#include <QDateTime>
#include <QString>

#include <cstdint>
#include <optional>
#include <set>
#include <vector>

namespace kelvo {

// A file together with its MIME type, for sharing.
struct MediaFileRef {
  QString path;
  QString mime;
};

class CameraItem {
 public:
  CameraItem(QString path, QString name, QString mime, CameraKind kind, std::int64_t takenAtMicros,
             std::vector<TimedWords> words = {}, std::optional<QString> pairId = std::nullopt,
             std::optional<QString> side = std::nullopt);

  const std::optional<QString>& pairId() const { return pairId_; }
  const std::optional<QString>& side() const { return side_; }
  const QString& path() const { return path_; }
  const QString& name() const { return name_; }
  const QString& mime() const { return mime_; }
  CameraKind kind() const { return kind_; }
  // Microseconds since the epoch; the order and the entry id use it.
  std::int64_t takenAtMicros() const { return takenAt_; }
  // The same instant in local time (to the millisecond, as QDateTime holds it).
  QDateTime takenAt() const;
  const std::vector<TimedWords>& words() const { return words_; }

  MediaFileRef file() const { return {path_, mime_}; }

  // Copies that change one thing; everything else, the pair fields
  // included, stays.
  CameraItem withWords(std::vector<TimedWords> words) const;
  CameraItem withTakenAt(std::int64_t micros) const;
  // A copy taken at the first microsecond from its own time on that is
  // not in `taken` (itself when its time is free).
  CameraItem withFreeTime(const std::set<std::int64_t>& taken) const;

  Json toJson() const;
  // Nothing when `value` is not an object, "path" is not a string or
  // "kind" names no kind exactly. A "takenAt" that does not read as a time
  // gives the time of reading.
  static std::optional<CameraItem> fromJson(const Json& value);

  friend bool operator==(const CameraItem&, const CameraItem&) = default;

 private:
  std::optional<QString> pairId_;
  std::optional<QString> side_;
  QString path_;
  QString name_;
  QString mime_;
  CameraKind kind_;
  std::int64_t takenAt_;
  std::vector<TimedWords> words_;
};

// `micros` since the epoch as UTC ISO-8601 text with three decimals of
// seconds, six when the microseconds are not zero, and "Z".
QString utcTimeText(std::int64_t micros);

// Newest first by taken time; a stable sort, so equal times keep their order.
void sortNewestFirst(std::vector<CameraItem>& items);

// The text after the last backslash or slash.
QString lastComponent(const QString& path);

}  // namespace kelvo
