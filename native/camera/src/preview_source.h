// The newest preview picture of one camera: the capture thread publishes,
// the preview widgets on the application thread paint.
#pragma once

#include <QImage>
#include <QObject>

#include <atomic>
#include <cstdint>
#include <mutex>
#include <utility>

namespace kelvo::camera {

class PreviewSource : public QObject {
  Q_OBJECT

 public:
  // Any thread: the new picture and when it was captured (steady clock,
  // microseconds). frameReady follows on the source's thread; pictures that
  // arrive before it is handled replace each other.
  void publish(QImage picture, std::int64_t capturedMicros);
  // Any thread: nothing to show any more.
  void clear();

  // The newest picture and when it was captured.
  std::pair<QImage, std::int64_t> latest() const;

 signals:
  void frameReady();

 private:
  void notify();

  mutable std::mutex mutex_;
  QImage picture_;
  std::int64_t capturedMicros_ = 0;
  std::atomic<bool> pending_{false};
};

// Microseconds on the steady clock, the capture's one time line.
std::int64_t steadyMicros();

}  // namespace kelvo::camera
