// The kept photo bursts: ".kelvoburst" archives in the "bursts" folder of
// the application-support folder, each with its cover, the ".jpg" of the
// same base name beside it. Nothing here writes archives; they come from
// outside and are read as untrusted input (see burst_index.h).
#pragma once

#include "json_files.h"

#include <QDateTime>
#include <QString>
#include <QStringList>

#include <qcoro/qcorotask.h>

#include <functional>
#include <optional>
#include <vector>

namespace kelvo {

// One listed archive.
class BurstArchiveEntry {
 public:
  BurstArchiveEntry(QString file, QString cover, QDateTime time, int count);

  // The archive file.
  const QString& file() const { return file_; }
  // The cover picture, which may not exist.
  const QString& cover() const { return cover_; }
  // When the burst was taken (local time).
  const QDateTime& time() const { return time_; }
  // The number of shots, the cover not counted; 0 when the index gives none.
  int count() const { return count_; }

  friend bool operator==(const BurstArchiveEntry&, const BurstArchiveEntry&) = default;

 private:
  QString file_;
  QString cover_;
  QDateTime time_;
  int count_;
};

// An opened archive: one JPEG per shot in frame order, and the index's
// frame objects in order. The stills lie in a folder of their own in the
// temporary folder, which belongs to the caller.
class OpenedBurst {
 public:
  OpenedBurst() = default;
  OpenedBurst(QStringList stills, std::vector<Json> frames);

  const QStringList& stills() const { return stills_; }
  const std::vector<Json>& frames() const { return frames_; }

 private:
  QStringList stills_;
  std::vector<Json> frames_;
};

// The index's "count" cut to an integer; 0 when absent, not a number, or
// not a count of shots an int can hold.
int shotCount(const std::optional<Json>& index);
// The index's "frames" objects in order; the elements that are not objects
// are left out.
std::vector<Json> framesOf(const std::optional<Json>& index);

class BurstArchive {
 public:
  // Makes one JPEG per frame of a video into a folder and answers their
  // paths in order, or an empty list when the video gives none. The media
  // service's videoStills unless replaced (tests).
  using StillsMaker = std::function<QCoro::Task<QStringList>(QString video, QString folder)>;
  static void setStillsMaker(StillsMaker maker);

  // The archives of the folder, newest first. Reads each archive's head and
  // index, never its video. Fails only when the folder cannot be made.
  static QCoro::Task<std::vector<BurstArchiveEntry>> list();

  // Opens an archive into stills. An archive that cannot be read opens with
  // no stills and no frames; a failure to copy its video out is thrown.
  static QCoro::Task<OpenedBurst> open(BurstArchiveEntry entry);

  // Deletes the archive, then its cover; either may already be gone.
  static QCoro::Task<void> remove(BurstArchiveEntry entry);
};

}  // namespace kelvo
