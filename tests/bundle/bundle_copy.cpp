/*
 * Copies a bundle file by file into a temporary folder that goes with the object, so a test can
 * spoil data/app.so and leave the source as it was.
 */
#include "bundle_copy.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>

namespace kelvo::testing {

BundleCopy::BundleCopy(const QString& source) : dir_(QDir::tempPath() + QStringLiteral("/bundle-XXXXXX")) {
  QDirIterator it(source, QDir::Files, QDirIterator::Subdirectories);
  while (it.hasNext()) {
    const QString file = it.next();
    // With source "/b", the file "/b/data/app.so" leaves "/data/app.so"; source must not end in a
    // slash, since the remainder brings the separator.
    const QString target = dir_.path() + file.mid(source.size());
    QDir().mkpath(QFileInfo(target).path());
    QFile::copy(file, target);
  }
}

QString BundleCopy::program() const { return dir_.filePath(QStringLiteral("kelvo_norra_camera")); }
QString BundleCopy::appLibrary() const { return dir_.filePath(QStringLiteral("data/app.so")); }

void BundleCopy::replaceApp(const QString& library) {
  // QFile::copy refuses to overwrite, so the old library has to go first.
  QFile::remove(appLibrary());
  QFile::copy(library, appLibrary());
}

void BundleCopy::writeApp(const QByteArray& bytes) {
  QFile file(appLibrary());
  if (file.open(QIODevice::WriteOnly | QIODevice::Truncate)) file.write(bytes);
}

void BundleCopy::removeApp() { QFile::remove(appLibrary()); }

}  // namespace kelvo::testing
