/*
 * Hands the newest picture from the publishing thread to the source's own thread, holding one
 * picture and no queue. Each change is made under the mutex and then announced through notify,
 * which keeps at most one frameReady call waiting.
 */
#include "preview_source.h"

#include <QMetaObject>

#include <chrono>

namespace kelvo::camera {

std::int64_t steadyMicros() {
  return std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::steady_clock::now().time_since_epoch())
      .count();
}

void PreviewSource::publish(QImage picture, std::int64_t capturedMicros) {
  {
    std::lock_guard lock(mutex_);
    picture_ = std::move(picture);
    capturedMicros_ = capturedMicros;
  }
  notify();
}

void PreviewSource::clear() {
  {
    std::lock_guard lock(mutex_);
    picture_ = QImage();
    capturedMicros_ = 0;
  }
  notify();
}

std::pair<QImage, std::int64_t> PreviewSource::latest() const {
  std::lock_guard lock(mutex_);
  return {picture_, capturedMicros_};
}

void PreviewSource::notify() {
  if (pending_.exchange(true)) return;
  QMetaObject::invokeMethod(
      this,
      [this] {
        // Reset before the emit, so a picture published while the receivers run posts another
        // call.
        pending_ = false;
        emit frameReady();
      },
      Qt::QueuedConnection);
}

}  // namespace kelvo::camera
