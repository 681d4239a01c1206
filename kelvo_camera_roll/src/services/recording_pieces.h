// Recovery of recordings that were interrupted: "recording_parts" in the
// application-support folder holds one folder per recording, with an
// optional "session.json" ({"startedAt": ISO-8601 local time}) and its
// ".mp4" pieces, whose names sort in recording order. At start each
// folder's pieces are read through: a piece counts for what decodes of it,
// and one whose end does not decode (a full disk or a kill cut it off) is
// copied with its whole packets only, that copy read through again. What
// plays is joined into one video, the join read through and checked
// against the pieces' lengths, and handed to the caller to file. A piece
// of which nothing decodes stays in its folder and is told, never filed.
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
#include <vector>

namespace kelvo {

struct RecoveryResult {
  int recovered = 0;  // recording folders whose video was filed in this run
  int kept = 0;       // pieces that were not empty but of which nothing plays, left in their folders
  int unsaved = 0;    // recordings of which nothing plays: nothing of them was filed
  QStringList keptIn;  // the folders that hold the kept pieces
  QStringList notMadeIn;  // recording folders kept for what the program did not make in them
  std::exception_ptr failure;  // the first failure to file a video, for the message
};

// What the user is told of what a recovery kept (pieces of which nothing
// plays, and what the program did not make in a recording's folder), in
// plain words; nothing when it kept none.
std::optional<QString> keptNotice(const RecoveryResult& result);

// Whether a folder entry is a piece of its recording: a file whose path
// ends in ".mp4", in lower case exactly.
bool isRecordingPiece(const QFileInfo& entry);

// Whether a recording made this entry of its folder: a file, never a link,
// that is a piece, a piece's ".idx", "session.json" or the temporary file
// of its writing, or the folder's lock. Nothing else there is the
// program's to remove.
bool isRecordingFile(const QFileInfo& entry);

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
  // (what the file's headers state), its read through (the length that
  // decodes, nothing when any part does not), its copy of the whole
  // packets and its join, unless a test replaces them; a test's Media
  // leaves the ones it does not give as they were.
  struct Media {
    std::function<QCoro::Task<std::optional<Length>>(QString path)> length;
    std::function<QCoro::Task<QString>(QStringList paths)> join;
    std::function<QCoro::Task<std::optional<Length>>(QString path)> plays;
    std::function<QCoro::Task<QString>(QString path)> wholePackets;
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
  // The videos joined (one video copied) into the temporary folder and
  // checked against `lengths`, what plays of each; nothing when the join
  // or the check fails.
  static QCoro::Task<std::optional<QString>> joinChecked(QStringList videos, std::vector<Length> lengths);
  // Whether a joined length is close enough to the pieces' sum: within 5%
  // of the sum, but at least 1.5 s.
  static bool withinTolerance(Length joined, Length summed);
  // The "recording_parts" folder (not made).
  static QString root();

  // A piece and the video that stands for it: the piece itself, or a copy
  // of its whole packets in the temporary folder; `length` is what plays.
  struct Playable {
    QString piece;
    QString video;
    Length length{0};
    bool copied() const { return video != piece; }
  };
  // What plays of a piece; nothing when nothing of it decodes. The one
  // judge of a recording: the recovery's, and the capture screen's when it
  // stops one.
  static QCoro::Task<std::optional<Playable>> playableOf(QString piece);

 private:
  static QCoro::Task<bool> checks(QString joined, std::vector<Length> lengths);
  static Media& media();
};

}  // namespace kelvo
