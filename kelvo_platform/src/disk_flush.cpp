/*
 * Asks the system to push written data to the disk, for an open descriptor, a file by path or a
 * folder. The path versions lead to flushHandle() and flushFolder(), which first look for a test's
 * replacement and otherwise make the system call. The replacements are process-wide and are read
 * without a lock.
 */
#include "disk_flush.h"

#include <QFile>
#include <QFileInfo>

#if defined(Q_OS_WIN)
#include <io.h>
#else
#include <fcntl.h>
#include <unistd.h>
#endif

namespace kelvo {
namespace {

FolderFlush& folderFlush() {
  static FolderFlush flush;
  return flush;
}

FileFlush& fileFlush() {
  static FileFlush flush;
  return flush;
}

bool flushFolderNow(const QString& folder) {
#if defined(Q_OS_WIN)
  (void)folder;
  return true;
#else
  // O_DIRECTORY makes the open fail when the path is not a folder.
  const int handle = ::open(QFile::encodeName(folder).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (handle < 0) return false;
  const bool flushed = ::fsync(handle) == 0;
  ::close(handle);
  return flushed;
#endif
}

}  // namespace

bool flushHandle(int handle) {
  if (fileFlush()) return fileFlush()(handle);
#if defined(Q_OS_WIN)
  return ::_commit(handle) == 0;
#else
  return ::fsync(handle) == 0;
#endif
}

bool flushFile(const QString& path) {
  // Written to, so that the flush is allowed on every system.
  QFile file(path);
  // ExistingOnly keeps a missing file from being created empty here.
  if (!file.open(QIODevice::ReadWrite | QIODevice::ExistingOnly)) return false;
  return flushHandle(file.handle());
}

bool flushFolder(const QString& folder) { return folderFlush() ? folderFlush()(folder) : flushFolderNow(folder); }

bool flushFolderOf(const QString& path) { return flushFolder(QFileInfo(path).absolutePath()); }

void setFileFlushForTesting(FileFlush flush) { fileFlush() = std::move(flush); }

void setFolderFlushForTesting(FolderFlush flush) { folderFlush() = std::move(flush); }

}  // namespace kelvo
