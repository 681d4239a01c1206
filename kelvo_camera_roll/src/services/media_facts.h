// Facts about media files that browsing shows: file sizes and video
// lengths (probed through FFmpeg, at most two probes at once, the others
// waiting in arrival order, and kept between runs in "video_lengths.json"
// of the application-support folder). A fact belongs to the file it was
// learnt from: a length is kept under the file's path and its stamp (size
// and change time), so another file that takes the path (a rename into a
// freed name, a file written over in place) is measured anew. A size is
// read with the file's stamp at each request, from the same look at the
// file that tells it from another.
//
// "video_lengths.json" is a JSON object from file path to
// {"length": whole milliseconds, "stamp": "<size>_<change time in ms>"};
// a bare number (the form of earlier versions) is a length whose file is
// not known: it is measured again at its next request.
#pragma once

#include "services/shared_answer.h"

#include <QHash>
#include <QObject>
#include <QString>
#include <QThreadPool>
#include <QTimer>

#include <qcoro/qcorotask.h>

#include <chrono>
#include <coroutine>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace kelvo {

// A stored length: whole milliseconds and the stamp of the file it was
// measured from, empty for a length stored without one.
struct StoredLength {
  std::int64_t millis = 0;
  QString stamp;
  friend bool operator==(const StoredLength&, const StoredLength&) = default;
};

// The stored lengths of `file` ("video_lengths.json"), their names in file
// order appended to `order`; a value that is neither a number nor an object
// of a number "length" and a text "stamp", or whose milliseconds no int64
// holds as microseconds, is left out. Empty when the file is missing or is
// no JSON object. Throws std::runtime_error when it cannot be read.
QHash<QString, StoredLength> readLengths(const QString& file, std::vector<QString>* order);

class MediaFacts : public QObject {
  Q_OBJECT
 public:
  using Length = std::chrono::microseconds;
  // What learns a video's length (the FFmpeg media service's probe).
  using Prober = std::function<QCoro::Task<std::optional<Length>>(QString path)>;

  static MediaFacts& instance();
  // Facts kept in `lengthsFile`, learnt through `prober` (tests).
  MediaFacts(QString lengthsFile, Prober prober, QObject* parent = nullptr);

  static inline const QString kLengthsName = QStringLiteral("video_lengths.json");
  static constexpr int kMaxProbes = 2;
  static constexpr int kSaveDelayMs = 2000;

  // The size in bytes of the file now at `path`; nothing when there is no
  // regular file there.
  std::optional<std::int64_t> fileSize(const QString& path) const;
  // The length kept for the file now at `path`; never probes.
  std::optional<Length> knownLength(const QString& path) const;
  // The video's length, probing it when none is kept for the file now at
  // `path`; nothing when it cannot be learnt.
  QCoro::Task<std::optional<Length>> length(QString path);

  int running() const { return running_; }
  int waiting() const { return int(waiting_.size()); }

 private:
  using Answer = SharedAnswer<std::optional<Length>>;
  class Slot;

  std::optional<Length> knownLength(const QString& path, const QString& stamp) const;
  QCoro::Task<void> loadLengths();
  QCoro::Task<void> probe(QString path, QString stamp, QString key, std::shared_ptr<Answer> answer);
  void release();
  void saveSoon();
  void remember(const QString& path, const QString& stamp, std::int64_t millis);

  QString lengthsFile_;
  Prober prober_;
  QHash<QString, StoredLength> lengths_;
  std::vector<QString> lengthOrder_;  // the names in the order they came
  QHash<QString, std::shared_ptr<Answer>> probes_;  // by path and stamp
  int running_ = 0;
  std::deque<std::coroutine_handle<>> waiting_;
  std::shared_ptr<SharedAnswer<bool>> loading_;
  QTimer saveTimer_;
  QThreadPool writer_;  // one thread: saves never overlap
};

}  // namespace kelvo
