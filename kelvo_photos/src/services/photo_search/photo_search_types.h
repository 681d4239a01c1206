// The records that travel between the photo search service, the index
// worker, its store and its searcher: what a request may see, what a scan
// offers, what is handed out for work and what a search answers. All are
// plain values, copied whole across threads.
#pragma once

#include <QString>

#include <cstdint>
#include <optional>
#include <set>

namespace kelvo {

// Kinds of index rows.
inline constexpr int kIndexKindPhoto = 0;
inline constexpr int kIndexKindVideo = 1;

// What a request to the index may see.
struct SearchFilter {
  std::set<int> kinds;
  std::set<QString> sources;
  std::optional<std::int64_t> from;   // ms since the epoch, inclusive
  std::optional<std::int64_t> until;  // ms since the epoch, exclusive

  // Whether rows of `source` are seen.
  bool allows(const QString& source) const { return sources.count(source) > 0; }
  // Whether a row taken at `taken` (ms) lies in the range.
  bool inRange(std::int64_t taken) const {
    return !(from && taken < *from) && !(until && taken >= *until);
  }
  // Whether a row of this kind, source and taken time is seen.
  bool sees(int kind, const QString& source, std::int64_t taken) const {
    return kinds.count(kind) > 0 && allows(source) && inRange(taken);
  }
};

// One media file offered to the index by a scan.
struct IndexItem {
  QString key;
  QString uri;
  int kind = kIndexKindPhoto;
  std::int64_t taken = 0;     // ms since the epoch
  std::int64_t modified = 0;  // ms since the epoch; a change makes the row computed again
  QString name;
  QString folder;  // "" for camera roll items
  int width = 0;
  int height = 0;
};

// An index row as a work list read it. An answer for it (a vector, a
// failure mark, a place, "the file is gone") lands only while the row still
// holds this key and change time: the id of a deleted row goes to the next
// new photo, and a changed file resets its row.
struct IndexRow {
  std::int64_t rowid = 0;
  QString key;
  std::int64_t modified = 0;  // ms since the epoch
};

// An index row handed out for its vector or its place.
struct PendingPhoto {
  std::int64_t rowid = 0;
  QString key;
  QString uri;
  int kind = kIndexKindPhoto;
  QString source;
  QString folder;
  std::int64_t modified = 0;  // ms since the epoch, as read with the batch

  IndexRow row() const { return {rowid, key, modified}; }
};

// One search result.
struct PhotoHit {
  QString key;
  QString uri;
  QString source;
  QString folder;
};

// Progress of the index over the sources a filter allows.
struct IndexCounts {
  int done = 0;  // rows with a vector plus failed rows
  int total = 0;
  int failed = 0;
};

// Source ids of index rows.
struct PhotoSources {
  static inline const QString roll = QStringLiteral("roll");
  static QString folder(const QString& path) { return QStringLiteral("dir:") + path; }
};

// The key under which the places code looks a browse entry up: every id
// and path this system makes is already one.
struct PhotoKeys {
  static QString of(const QString& text) { return text; }
};

// A year split out of a search text: local-midnight bounds of that year and
// the rest of the text.
struct YearSplit {
  std::optional<std::int64_t> from;
  std::optional<std::int64_t> until;
  QString rest;
};

// Finds the first free-standing year from 1900 to 2099 in `query`.
YearSplit yearIn(const QString& query);

}  // namespace kelvo
