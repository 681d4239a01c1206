#include "services/recording_lock.h"

#include "services/file_steps.h"
#include "services/recording_pieces.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <algorithm>

#if defined(Q_OS_WIN)
#include <windows.h>
#else
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>
#endif

namespace kelvo {
namespace {

// Removes what the recording made in `folder`, its pieces first: a folder
// without a piece is one the recovery only removes, so a kill at any point
// of this never leaves a piece that the next start files again, without
// its "session.json" and so under another time. A piece that cannot be
// removed keeps everything else too; what the recording did not make is
// never removed, and keeps the folder. Whether the folder is gone.
bool removeInOrder(const QString& folder, QStringList* notMade) {
  QFileInfoList entries =
      QDir(folder).entryInfoList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System);
  std::stable_partition(entries.begin(), entries.end(), isRecordingPiece);
  if (notMade) notMade->clear();
  QStringList kept;
  for (const QFileInfo& entry : entries) {
    if (!isRecordingFile(entry)) {
      kept << entry.fileName();
      continue;
    }
    const bool gone = QFile::remove(entry.filePath());
    if (!gone && isRecordingPiece(entry)) return false;
    if (gone) FileSteps::reached(("recording folder: removed " + entry.fileName()).toUtf8().constData());
  }
  if (notMade) *notMade = kept;
  if (!kept.isEmpty()) return false;
  return QDir().rmdir(folder) || !QFileInfo::exists(folder);
}

}  // namespace

bool RecordingLock::removeFolder(const QString& folder, std::shared_ptr<RecordingLock> lock, QStringList* notMade) {
  if (removeInOrder(folder, notMade)) return true;
  lock.reset();
  return removeInOrder(folder, notMade);
}

#if defined(Q_OS_WIN)

std::unique_ptr<RecordingLock> RecordingLock::take(const QString& folder) {
  const std::wstring path = QDir::toNativeSeparators(QDir(folder).filePath(kName)).toStdWString();
  // Shared for deleting, so the folder can go while the lock is held.
  HANDLE file = ::CreateFileW(path.c_str(), GENERIC_READ | GENERIC_WRITE,
                              FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_ALWAYS,
                              FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) return nullptr;
  OVERLAPPED at{};
  if (!::LockFileEx(file, LOCKFILE_EXCLUSIVE_LOCK | LOCKFILE_FAIL_IMMEDIATELY, 0, 1, 0, &at)) {
    ::CloseHandle(file);
    return nullptr;
  }
  return std::unique_ptr<RecordingLock>(new RecordingLock(reinterpret_cast<std::intptr_t>(file)));
}

RecordingLock::~RecordingLock() {
  HANDLE file = reinterpret_cast<HANDLE>(handle_);
  OVERLAPPED at{};
  ::UnlockFileEx(file, 0, 1, 0, &at);
  ::CloseHandle(file);
}

#else

std::unique_ptr<RecordingLock> RecordingLock::take(const QString& folder) {
  const QByteArray path = QFile::encodeName(QDir(folder).filePath(kName));
  // A lock of the open file itself: a second open, in this process or
  // another, does not get it while this one is held.
  const int file = ::open(path.constData(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
  if (file < 0) return nullptr;
  if (::flock(file, LOCK_EX | LOCK_NB) != 0) {
    ::close(file);
    return nullptr;
  }
  return std::unique_ptr<RecordingLock>(new RecordingLock(file));
}

RecordingLock::~RecordingLock() { ::close(int(handle_)); }

#endif

}  // namespace kelvo
