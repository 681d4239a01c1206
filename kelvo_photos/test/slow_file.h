// A file whose read waits until the test lets it go, as on a slow disk: an
// empty regular file at the path, with a second name of its own, whose
// opening holds the reading thread until the test releases it. The read
// then goes on from the file already open, so it can be let go after the
// path has been removed.
#pragma once

#include "regular_file.h"

#include <QByteArray>
#include <QFile>
#include <QString>
#include <QTest>

#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>

#include <unistd.h>

namespace kelvo::testing {

class SlowFile {
 public:
  SlowFile(QString path, QString spare) : path_(std::move(path)), spare_(std::move(spare)) {
    QFile file(path_);
    // A hard link: the spare name reaches the same file after the path is gone.
    ok_ = file.open(QIODevice::WriteOnly) &&
          ::link(QFile::encodeName(path_).constData(), QFile::encodeName(spare_).constData()) == 0;
    file.close();
    std::shared_ptr<Held> held = held_;
    const QString watched = path_;
    setOpenGateForTesting([held, watched](const QString& opened) {
      if (opened != watched) return;
      std::unique_lock<std::mutex> lock(held->lock);
      held->entered = true;
      held->changed.wait(lock, [&] { return held->released; });
    });
  }
  ~SlowFile() {
    release({});
    setOpenGateForTesting({});
    QFile::remove(spare_);
    QFile::remove(path_);
  }
  SlowFile(const SlowFile&) = delete;
  SlowFile& operator=(const SlowFile&) = delete;

  bool made() const { return ok_; }

  // Whether a thread is waiting to read the file, within `deadline`.
  bool waitUntilRead(std::chrono::milliseconds deadline = std::chrono::seconds(10)) const {
    const auto end = std::chrono::steady_clock::now() + deadline;
    while (std::chrono::steady_clock::now() < end) {
      {
        const std::lock_guard<std::mutex> lock(held_->lock);
        if (held_->entered) return true;
      }
      QTest::qWait(10);
    }
    return false;
  }

  // Lets the waiting read go on: the file holds `bytes` and then ends.
  void release(const QByteArray& bytes) {
    const std::lock_guard<std::mutex> lock(held_->lock);
    if (held_->released) return;
    QFile file(spare_);
    if (file.open(QIODevice::WriteOnly)) file.write(bytes);
    file.close();
    held_->released = true;
    held_->changed.notify_all();
  }

 private:
  struct Held {
    std::mutex lock;
    std::condition_variable changed;
    bool entered = false;
    bool released = false;
  };
  QString path_;
  QString spare_;
  bool ok_ = false;
  std::shared_ptr<Held> held_ = std::make_shared<Held>();
};

}  // namespace kelvo::testing
