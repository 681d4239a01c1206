#include "services/roll_files.h"

#include "services/camera_folder.h"
#include "services/camera_roll.h"

#include "disk_flush.h"

#include <QFile>
#include <QFileInfo>

#include <stdexcept>

namespace kelvo {
namespace {

// The roll's own sentence, shown as it is (a full disk says so).
[[noreturn]] void fail(const QString& message) { throw CameraRollError(message); }

QString partNameFor(const QString& target) {
  QString part = target + QStringLiteral(".part");
  for (int n = 2; CameraFolder::occupied(part); ++n) part = QStringLiteral("%1.%2.part").arg(target).arg(n);
  return part;
}

void copyWhole(const QString& from, const QString& part) {
  QFile source(from);
  if (!source.open(QIODevice::ReadOnly)) fail(QStringLiteral("Could not read %1: %2").arg(from, source.errorString()));
  QFile copy(part);
  if (!copy.open(QIODevice::WriteOnly | QIODevice::NewOnly))
    fail(QStringLiteral("Could not write %1: %2").arg(part, copy.errorString()));
  QByteArray buffer(1 << 20, Qt::Uninitialized);
  for (;;) {
    const qint64 read = source.read(buffer.data(), buffer.size());
    if (read < 0) fail(QStringLiteral("Could not read %1: %2").arg(from, source.errorString()));
    if (read == 0) break;
    // A short write is followed by the next one, whose failure says why
    // (a full disk, a file too large).
    for (qint64 written = 0; written < read;) {
      const qint64 wrote = copy.write(buffer.constData() + written, read - written);
      if (wrote <= 0) fail(QStringLiteral("Could not write %1: %2").arg(part, copy.errorString()));
      written += wrote;
    }
  }
  if (!copy.flush() || !flushHandle(copy.handle())) fail(QStringLiteral("Could not write %1 to the disk").arg(part));
  copy.close();
  if (QFileInfo(part).size() != QFileInfo(from).size()) fail(QStringLiteral("The copy of %1 is incomplete").arg(from));
}

}  // namespace

RollFiles::Presence RollFiles::presence(const QString& path) {
  const QFileInfo info(path);
  if (info.exists()) return Presence::present;
  const QString folder = CameraFolder::folderOf(path);
  return !folder.isEmpty() && !QFileInfo(folder).isDir() ? Presence::unreachable : Presence::gone;
}

QString RollFiles::copyIn(const QString& from, const std::function<QString()>& target) {
  if (!QFileInfo(from).isFile()) fail(QStringLiteral("There is no file at %1").arg(from));
  QString name = target();
  const QString part = partNameFor(name);
  try {
    copyWhole(from, part);
    // A rename never replaces a file here; should the name have been taken
    // since it was chosen, choose again.
    for (int attempt = 0; !QFile::rename(part, name); ++attempt) {
      if (attempt >= 16 || !CameraFolder::occupied(name)) fail(QStringLiteral("Could not name the copy %1").arg(name));
      name = target();
    }
  } catch (...) {
    QFile::remove(part);
    throw;
  }
  return name;
}

void RollFiles::renameFile(const QString& from, const QString& to) {
  if (CameraFolder::occupied(to)) fail(QStringLiteral("%1 is already there").arg(to));
  QFile file(from);
  if (!file.rename(to)) fail(file.errorString());
}

}  // namespace kelvo
