// Facts about media files that browsing shows: file sizes (read once per
// path for the run) and video lengths (probed through FFmpeg, at most two
// probes at once, the others waiting in arrival order, and kept between
// runs in "video_lengths.json" of the application-support folder, a JSON
// object from file path to whole milliseconds).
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

// The stored lengths of `file` ("video_lengths.json") in whole milliseconds,
// their names in file order appended to `order`; a value that is no number,
// or none whose microseconds an int64 holds, is left out. Empty when the
// file is missing or is no JSON object. Throws std::runtime_error when it
// cannot be read.
QHash<QString, std::int64_t> readLengths(const QString& file, std::vector<QString>* order);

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

  // The file's size in bytes, read at the first request and kept; nothing
  // (and nothing kept) when the file cannot be read.
  std::optional<std::int64_t> fileSize(const QString& path);
  // The cached length; never probes.
  std::optional<Length> knownLength(const QString& path) const;
  // The video's length, probing it when it is not known; nothing when it
  // cannot be learnt.
  QCoro::Task<std::optional<Length>> length(QString path);

  int running() const { return running_; }
  int waiting() const { return int(waiting_.size()); }

 private:
  using Answer = SharedAnswer<std::optional<Length>>;
  class Slot;

  QCoro::Task<void> loadLengths();
  QCoro::Task<void> probe(QString path, std::shared_ptr<Answer> answer);
  void release();
  void saveSoon();
  void remember(const QString& path, std::int64_t millis);

  QString lengthsFile_;
  Prober prober_;
  QHash<QString, std::int64_t> sizes_;
  QHash<QString, std::int64_t> lengths_;
  std::vector<QString> lengthOrder_;  // the names in the order they came
  QHash<QString, std::shared_ptr<Answer>> probes_;
  int running_ = 0;
  std::deque<std::coroutine_handle<>> waiting_;
  std::shared_ptr<SharedAnswer<bool>> loading_;
  QTimer saveTimer_;
  QThreadPool writer_;  // one thread: saves never overlap
};

}  // namespace kelvo
