#include "services/file_save.h"

#include "kelvo/file_dialogs/file_dialogs_service.h"

#include "engine_binding.h"
#include "worker.h"

#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

#include <optional>
#include <stdexcept>

namespace kelvo {
namespace {

bool sameFile(const QString& a, const QString& b) {
  const QString first = QFileInfo(a).canonicalFilePath();
  return !first.isEmpty() && first == QFileInfo(b).canonicalFilePath();
}

// Writes all of `chunk`, or answers why not. A write onto a nearly full
// disk first stops short without an error (the system wrote what fitted,
// and Qt then has no reason to tell); the rest is written again, and that
// write meets the full disk and says so ("No space left on device"). A write
// that stops short twice without a reason says that it stopped short.
std::optional<QString> writeFailure(QFileDevice& out, const QByteArray& chunk) {
  qint64 done = 0;
  for (int shortWrites = 0; done < chunk.size() && shortWrites < 2;) {
    const qint64 written = out.write(chunk.constData() + done, chunk.size() - done);
    if (written < 0 || out.error() != QFileDevice::NoError) return out.errorString();
    if (done + written < chunk.size()) ++shortWrites;
    done += written;
  }
  if (done == chunk.size()) return std::nullopt;
  return QStringLiteral("the write stopped short (the disk may be full)");
}

}  // namespace

void copyFileReplacing(const QString& source, const QString& target) {
  QFile in(source);
  if (!in.open(QIODevice::ReadOnly)) throw std::runtime_error("the file to save is gone");
  if (sameFile(source, target)) return;  // it is there already
  // QSaveFile writes to a temporary name beside the target and renames it
  // over the target on commit; until then the target is untouched.
  // Unbuffered, so that a full disk fails a write: a failed flush of the
  // last buffered bytes would not fail the commit.
  QSaveFile out(target);
  if (!out.open(QIODevice::WriteOnly | QIODevice::Unbuffered))
    throw std::runtime_error(("could not write there: " + out.errorString()).toStdString());
  QByteArray chunk;
  while (!(chunk = in.read(1 << 20)).isEmpty()) {
    // The reason is read before the cancel, which puts its own in its place.
    if (const std::optional<QString> why = writeFailure(out, chunk)) {
      out.cancelWriting();
      throw std::runtime_error(("could not write the copy: " + *why).toStdString());
    }
  }
  if (in.error() != QFileDevice::NoError) {
    const QString why = in.errorString();
    out.cancelWriting();
    throw std::runtime_error(("could not read the file: " + why).toStdString());
  }
  if (!out.commit()) throw std::runtime_error(("could not finish the copy: " + out.errorString()).toStdString());
}

QCoro::Task<std::optional<QString>> saveFileToDevice(FileToSave file, QString name) {
  FileDialogs* dialogs = kelvo::service<FileDialogs>();
  if (!dialogs) throw std::runtime_error("there is no save dialog on this system");
  auto asking = dialogs->saveLocation(name);
  const std::optional<QString> chosen = co_await std::move(asking);
  if (!chosen) co_return std::nullopt;
  const QString source = file.path;
  const QString target = *chosen;
  auto copying = onWorker([source, target] { copyFileReplacing(source, target); });
  co_await std::move(copying);
  co_return QStringLiteral("Saved.");
}

}  // namespace kelvo
