// Recovery of recordings that were interrupted: "recording_parts" in the
// application-support folder holds one folder per recording, with an
// optional "session.json" ({"startedAt": ISO-8601 local time}) and its
// ".mp4" pieces, whose names sort in recording order. At start each
// folder's playable pieces are joined into one video, checked against the
// pieces' lengths and handed to the caller to file; pieces that do not
// play yet stay for a later start.
//
// Each video is filed once: the pieces it was made from are deleted as
// soon as it is filed, so a failure later never files it again; the
// caller's filing recognises a copy it made before a kill cut the
// recovery short. A folder whose lock is held (RecordingLock) is being
// recorded into or handed over and is left alone; the recovery holds the
// lock of the folder it works on. Joined videos are deleted once filed.
#pragma once

#include <QDateTime>
#include <QFileInfo>
#include <QString>
#include <QStringList>

#include <qcoro/qcorotask.h>

#include <chrono>
#include <cstdint>
#include <exception>
#include <functional>
#include <optional>

namespace kelvo {

struct RecoveryResult {
  int recovered = 0;  // recording folders whose video was filed in this run
  int kept = 0;       // pieces that were not empty but did not play, left for later
  std::exception_ptr failure;  // the first failure to file a video, for the message
};

// Whether a folder entry is a piece of its recording: a file whose path
// ends in ".mp4", in lower case exactly.
bool isRecordingPiece(const QFileInfo& entry);

// When the recording in `folder` started: its "session.json"'s "startedAt";
// nothing when the file is missing, unreadable or gives no time.
std::optional<std::int64_t> startOf(const QString& folder);

class RecordingSession {
 public:
  RecordingSession() = delete;

  using Length = std::chrono::microseconds;
  // Files one recovered video, taken at `startedAt`; may throw.
  using FileVideo = std::function<QCoro::Task<void>(QString path, QDateTime startedAt)>;

  // The media work recovery uses: the FFmpeg media service's length probe
  // and join, unless a test replaces them.
  struct Media {
    std::function<QCoro::Task<std::optional<Length>>(QString path)> length;
    std::function<QCoro::Task<QString>(QStringList paths)> join;
  };
  class MediaOverride {
   public:
    explicit MediaOverride(Media media);
    ~MediaOverride();
    MediaOverride(const MediaOverride&) = delete;
    MediaOverride& operator=(const MediaOverride&) = delete;

   private:
    Media previous_;
  };

  // Recovers every folder; never throws.
  static QCoro::Task<RecoveryResult> recoverAll(FileVideo fileVideo);
  // The pieces joined (one piece copied) into the temporary folder and
  // checked; nothing when the join or the check fails.
  static QCoro::Task<std::optional<QString>> joinChecked(QStringList pieces);
  // Whether a joined length is close enough to the pieces' sum: within 5%
  // of the sum, but at least 1.5 s.
  static bool withinTolerance(Length joined, Length summed);
  // The "recording_parts" folder (not made).
  static QString root();

 private:
  static QCoro::Task<bool> checks(QString joined, QStringList pieces);
  static Media& media();
};

}  // namespace kelvo
