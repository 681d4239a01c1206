/*
 * Puts small files on disk for tests and reads them back whole.
 */
#include "roll_fixture.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace kelvo::testing {

QString writeFile(const QString& path, const QByteArray& bytes) {
  // Opening for writing creates the file, never its missing folders.
  QDir().mkpath(QFileInfo(path).absolutePath());
  QFile file(path);
  EXPECT_TRUE(file.open(QIODevice::WriteOnly)) << path.toStdString();
  file.write(bytes);
  return path;
}

QByteArray readFile(const QString& path) {
  QFile file(path);
  // A missing file reads as empty.
  if (!file.open(QIODevice::ReadOnly)) return {};
  return file.readAll();
}

}  // namespace kelvo::testing
