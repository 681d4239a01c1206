// A file whose read blocks until the test lets it go: a FIFO at the path,
// with a second name of its own, so that it can be let go after the path
// has been removed. Linux only (it watches this process's threads wait for
// the FIFO's other end).
#pragma once

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QString>
#include <QTest>

#include <chrono>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace kelvo::testing {

class SlowFile {
 public:
  SlowFile(QString path, QString spare) : path_(std::move(path)), spare_(std::move(spare)) {
    ok_ = ::mkfifo(QFile::encodeName(path_).constData(), 0644) == 0 &&
          ::link(QFile::encodeName(path_).constData(), QFile::encodeName(spare_).constData()) == 0;
  }
  ~SlowFile() {
    release({});
    QFile::remove(spare_);
    QFile::remove(path_);
  }
  SlowFile(const SlowFile&) = delete;
  SlowFile& operator=(const SlowFile&) = delete;

  bool made() const { return ok_; }

  // Whether a thread of this process is waiting to read the file, within
  // `deadline`.
  bool waitUntilRead(std::chrono::milliseconds deadline = std::chrono::seconds(10)) const {
    const auto end = std::chrono::steady_clock::now() + deadline;
    while (std::chrono::steady_clock::now() < end) {
      for (const QString& task : QDir(QStringLiteral("/proc/self/task")).entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        QFile wchan(QStringLiteral("/proc/self/task/%1/wchan").arg(task));
        if (!wchan.open(QIODevice::ReadOnly)) continue;
        const QByteArray where = wchan.readAll();
        if (where == "wait_for_partner" || where == "fifo_open") return true;
      }
      QTest::qWait(10);
    }
    return false;
  }

  // Lets the waiting read go on: the file holds `bytes` and then ends.
  // Nothing happens when no one reads it.
  void release(const QByteArray& bytes) {
    if (!ok_ || released_) return;
    const int fd = ::open(QFile::encodeName(spare_).constData(), O_WRONLY | O_NONBLOCK);
    if (fd < 0) return;
    released_ = true;
    for (qsizetype done = 0; done < bytes.size();) {
      const ssize_t wrote = ::write(fd, bytes.constData() + done, static_cast<std::size_t>(bytes.size() - done));
      if (wrote <= 0) break;
      done += wrote;
    }
    ::close(fd);
  }

 private:
  QString path_;
  QString spare_;
  bool ok_ = false;
  bool released_ = false;
};

}  // namespace kelvo::testing
