// Files for the trash tests: write one, read one back, and a folder on
// another file system when the machine has one.
#pragma once

#include "test_support.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <memory>

#include <sys/stat.h>

namespace kelvo::testing {

inline void makeFile(const QString& path, const QByteArray& bytes = "photo") {
  QDir().mkpath(QFileInfo(path).path());
  QFile file(path);
  ASSERT_TRUE(file.open(QIODevice::WriteOnly));
  file.write(bytes);
}

inline QByteArray contents(const QString& path) {
  QFile file(path);
  return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// A folder in /dev/shm (tmpfs) when that is another file system than
// `here`, so that renames between the two fail; else nothing.
inline std::unique_ptr<QTemporaryDir> folderOnAnotherFileSystem(const QString& here) {
  auto other = std::make_unique<QTemporaryDir>(QStringLiteral("/dev/shm/kelvo-trash-XXXXXX"));
  struct stat a {}, b {};
  if (!other->isValid() || ::stat("/dev/shm", &a) != 0 || ::stat(QFile::encodeName(here), &b) != 0 ||
      a.st_dev == b.st_dev) {
    return nullptr;
  }
  return other;
}

}  // namespace kelvo::testing
