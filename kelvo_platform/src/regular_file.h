// The one way a file the program does not own is opened for reading: the
// user's photos, videos and sounds, and the stored files that name them.
// It is opened without waiting (a named pipe in its place never holds the
// caller up) and kept only when it is a regular file; a folder, a pipe or a
// device is refused before a byte of it is read.
#pragma once

#include <QByteArray>
#include <QFile>
#include <QString>

#include <cstdint>
#include <functional>
#include <memory>

namespace kelvo {

// Why a file could not be read.
// `unreadable`: damaged (not JSON, too large, or not a regular file at all:
// a folder, a named pipe, a device).
// `inaccessible`: the file is there but could not be opened (no permission):
// it is not damaged, so it is never set aside or replaced as if it were.
enum class JsonReadStatus { ok, missing, unreadable, inaccessible };

// A regular file opened for reading.
struct OpenedFile {
  JsonReadStatus status = JsonReadStatus::missing;
  std::unique_ptr<QFile> file;  // open for reading, when ok
  std::int64_t size = 0;        // its size when it was opened, when ok
  QString error;                // set when unreadable or inaccessible
};

// Opens `path` for reading when it is a regular file. Never waits for a
// pipe's writer or a device.
OpenedFile openRegularFile(const QString& path);

// The bytes of a file, read as readJsonFile reads them.
struct StoredRead {
  JsonReadStatus status = JsonReadStatus::missing;
  QByteArray bytes;       // set when ok
  QString error;          // set when unreadable or inaccessible
  bool tooLarge = false;  // unreadable by its size alone
};

// Reads a regular file of at most `limit` bytes: a larger one is unreadable
// and is refused by its size before a byte of it is read.
StoredRead readStoredFile(const QString& path, std::int64_t limit);

// Reads the first `count` bytes of a regular file of any size (all of a
// shorter one).
StoredRead readFileHead(const QString& path, std::int64_t count);

// The same reads of a file already opened (from its start, each time), so
// that one opening serves several reads of the same file.
StoredRead readOpenedFile(OpenedFile& opened, const QString& path, std::int64_t limit);
StoredRead readOpenedHead(OpenedFile& opened, const QString& path, std::int64_t count);

// Tests: called with the path of every file once it is open, on the thread
// that opened it, before anything is read (to hold a read up as a slow
// disk would). An empty one takes it away.
using OpenGate = std::function<void(const QString& path)>;
void setOpenGateForTesting(OpenGate opened);

}  // namespace kelvo
