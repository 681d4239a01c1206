/*
 * Opens a path once and reads its bytes through that same open file. openRegularFile puts the
 * outcome into an OpenedFile, and readBytes hands a failed one on with its status and error
 * unchanged, so a caller may open and read in a row and look only at the last result. The
 * whole-file and the head reads all end in readBytes, where one flag decides whether a file beyond
 * the limit is refused or cut short. The only state shared between calls is the test gate, kept
 * behind a mutex.
 */
#include "regular_file.h"

#include <QFileInfo>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <mutex>

#if defined(Q_OS_UNIX)
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace kelvo {
namespace {

// The most one read asks for, 65536 bytes: a head of 100000 bytes comes as 65536 and then 34464.
constexpr std::int64_t kReadPiece = 1 << 16;

QString notAFile(const QString& path) { return QStringLiteral("%1 is not a file").arg(path); }
QString tooLarge(const QString& path, std::int64_t limit) {
  return QStringLiteral("%1 is larger than %2 bytes").arg(path).arg(limit);
}

OpenedFile failed(JsonReadStatus status, QString error) {
  OpenedFile result;
  result.status = status;
  result.error = std::move(error);
  return result;
}

// Reads up to `count` bytes of an open file, a piece at a time: a single
// read of `count` bytes would take that much memory whatever the file's
// size.
QByteArray readUpTo(QFile& file, std::int64_t size, std::int64_t count) {
  QByteArray bytes;
  bytes.reserve(qsizetype(std::min(size, count)));
  while (bytes.size() < count) {
    const QByteArray piece = file.read(std::min<std::int64_t>(count - bytes.size(), kReadPiece));
    // Empty at the end of the file and after a failed read alike; readBytes tells the two apart by
    // the file's error.
    if (piece.isEmpty()) break;
    bytes += piece;
  }
  return bytes;
}

StoredRead readBytes(OpenedFile& opened, const QString& path, std::int64_t limit, bool head) {
  StoredRead result;
  result.status = opened.status;
  result.error = opened.error;
  if (opened.status != JsonReadStatus::ok) return result;
  // The verdict for both size checks below; a failed seek or read changes it to inaccessible,
  // since that says nothing about damage.
  result.status = JsonReadStatus::unreadable;
  if (!head && opened.size > limit) {
    result.error = tooLarge(path, limit);
    result.tooLarge = true;
    return result;
  }
  if (!opened.file->seek(0)) {
    result.status = JsonReadStatus::inaccessible;
    result.error = QStringLiteral("cannot read %1: %2").arg(path, opened.file->errorString());
    return result;
  }
  // One byte past the limit tells a file that grew since it was measured.
  QByteArray bytes = readUpTo(*opened.file, opened.size, head ? limit : limit + 1);
  // A failed read may leave some bytes behind; they are dropped here, not passed off as the whole
  // file.
  if (opened.file->error() != QFileDevice::NoError) {
    result.status = JsonReadStatus::inaccessible;
    result.error = QStringLiteral("cannot read %1: %2").arg(path, opened.file->errorString());
    return result;
  }
  // With a limit of 10, a file of 8 bytes when opened and 12 now yields 11 and is refused. A head
  // read asks for no more than the limit, so it passes.
  if (bytes.size() > limit) {
    result.error = tooLarge(path, limit);
    result.tooLarge = true;
    return result;
  }
  result.status = JsonReadStatus::ok;
  result.bytes = std::move(bytes);
  return result;
}

std::mutex& gateLock() {
  static std::mutex lock;
  return lock;
}

// Hold gateLock() while using the returned reference.
std::shared_ptr<const OpenGate>& gate() {
  static std::shared_ptr<const OpenGate> held;
  return held;
}

}  // namespace

OpenedFile openRegularFile(const QString& path) {
  auto file = std::make_unique<QFile>();
#if defined(Q_OS_UNIX)
  // Opened without waiting: opening a named pipe for reading would wait for
  // a writer, holding the caller up for good.
  const int handle = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  if (handle < 0) {
    // Saved at once, because later calls may overwrite errno.
    const int code = errno;
    // ENOTDIR means a parent in the path is no folder, so nothing is there either; the default
    // result says missing.
    if (code == ENOENT || code == ENOTDIR) return {};
    return failed(JsonReadStatus::inaccessible,
                  QStringLiteral("cannot open %1: %2").arg(path, QString::fromLocal8Bit(std::strerror(code))));
  }
  struct stat facts {};
  // Asks the open handle, not the path, so the answer holds even if the name is given to another
  // file meanwhile.
  if (::fstat(handle, &facts) != 0 || !S_ISREG(facts.st_mode)) {
    ::close(handle);
    return failed(JsonReadStatus::unreadable, notAFile(path));
  }
  ::fcntl(handle, F_SETFL, ::fcntl(handle, F_GETFL) & ~O_NONBLOCK);
  // Once this succeeds the QFile owns the handle and closes it; before that, each failure has to
  // close it by hand.
  if (!file->open(handle, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle)) {
    ::close(handle);
    return failed(JsonReadStatus::inaccessible, QStringLiteral("cannot open %1: %2").arg(path, file->errorString()));
  }
  const std::int64_t size = std::int64_t(facts.st_size);
#else
  const QFileInfo info(path);
  if (!info.exists()) return {};
  if (!info.isFile()) return failed(JsonReadStatus::unreadable, notAFile(path));
  file->setFileName(path);
  if (!file->open(QIODevice::ReadOnly))
    return failed(JsonReadStatus::inaccessible, QStringLiteral("cannot open %1: %2").arg(path, file->errorString()));
  const std::int64_t size = file->size();
#endif
  std::shared_ptr<const OpenGate> waiting;
  {
    const std::lock_guard<std::mutex> hold(gateLock());
    // Copied so that the gate runs outside the lock: a slow one does not block other openings, and
    // one replaced meanwhile lives until its call returns.
    waiting = gate();
  }
  if (waiting && *waiting) (*waiting)(path);
  OpenedFile result;
  result.status = JsonReadStatus::ok;
  result.file = std::move(file);
  result.size = size;
  return result;
}

void setOpenGateForTesting(OpenGate opened) {
  const std::lock_guard<std::mutex> hold(gateLock());
  gate() = opened ? std::make_shared<const OpenGate>(std::move(opened)) : nullptr;
}

StoredRead readOpenedFile(OpenedFile& opened, const QString& path, std::int64_t limit) {
  return readBytes(opened, path, limit, false);
}

StoredRead readOpenedHead(OpenedFile& opened, const QString& path, std::int64_t count) {
  return readBytes(opened, path, count, true);
}

StoredRead readStoredFile(const QString& path, std::int64_t limit) {
  OpenedFile opened = openRegularFile(path);
  return readOpenedFile(opened, path, limit);
}

StoredRead readFileHead(const QString& path, std::int64_t count) {
  OpenedFile opened = openRegularFile(path);
  return readOpenedHead(opened, path, count);
}

}  // namespace kelvo
