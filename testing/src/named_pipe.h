// A named pipe made where a file of the user's is expected, whether
// anything of this process waits to open one, and its child programs. Linux only (it reads this
// process's threads in /proc). Whatever still waits on the pipe is let go
// when it ends, so that a failing test never holds the test program.
#pragma once

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QString>
#include <QStringList>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace kelvo::testing {

class NamedPipe {
 public:
  explicit NamedPipe(QString path) : path_(std::move(path)) {
    made_ = ::mkfifo(QFile::encodeName(path_).constData(), 0644) == 0;
  }
  ~NamedPipe() {
    const int fd = ::open(QFile::encodeName(path_).constData(), O_WRONLY | O_NONBLOCK);
    if (fd >= 0) ::close(fd);
  }
  NamedPipe(const NamedPipe&) = delete;
  NamedPipe& operator=(const NamedPipe&) = delete;

  bool made() const { return made_; }
  const QString& path() const { return path_; }

 private:
  QString path_;
  bool made_ = false;
};

// Whether a thread of this process waits to open a named pipe.
inline bool waitsOnAPipe() {
  for (const QString& task : QDir(QStringLiteral("/proc/self/task")).entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
    QFile wchan(QStringLiteral("/proc/self/task/%1/wchan").arg(task));
    if (!wchan.open(QIODevice::ReadOnly)) continue;
    const QByteArray where = wchan.readAll();
    if (where == "wait_for_partner" || where == "fifo_open") return true;
  }
  return false;
}

// The program names of this process's living children (an FFmpeg that a
// page left behind shows here as "ffmpeg").
inline QStringList childPrograms() {
  QStringList programs;
  const QByteArray self = QByteArray::number(qint64(::getpid()));
  for (const QString& entry : QDir(QStringLiteral("/proc")).entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
    if (!entry.front().isDigit()) continue;
    QFile stat(QStringLiteral("/proc/%1/stat").arg(entry));
    if (!stat.open(QIODevice::ReadOnly)) continue;
    // pid (name) state ppid ...: the name may hold blanks and parentheses.
    const QByteArray line = stat.readAll();
    const qsizetype close = line.lastIndexOf(')');
    if (close < 0) continue;
    const QList<QByteArray> rest = line.mid(close + 2).split(' ');
    if (rest.size() < 2 || rest[0] == "Z" || rest[1] != self) continue;
    programs.append(QString::fromUtf8(line.mid(line.indexOf('(') + 1, close - line.indexOf('(') - 1)));
  }
  return programs;
}

}  // namespace kelvo::testing
