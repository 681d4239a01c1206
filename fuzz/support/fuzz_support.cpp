/*
 * Prepares the process a fuzz target runs in and gives it one folder on disk. LLVMFuzzerInitialize
 * runs before the first input, and its call to folder() settles the path for the rest of the
 * process. writeFile and removeAll resolve their relative paths against that folder. A temporary
 * folder that cannot be made, or an input that cannot be written, aborts with a message.
 */
#include "fuzz_support.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <cstdio>
#include <cstdlib>
#include <memory>

namespace kelvo::fuzz {
namespace {

std::unique_ptr<QTemporaryDir>& madeFolder() {
  static std::unique_ptr<QTemporaryDir> made;
  return made;
}

QString makeFolder() {
  // A folder given from outside has no QTemporaryDir behind it, so it and its files stay after
  // exit.
  if (const QByteArray given = qgetenv("KELVO_FUZZ_FOLDER"); !given.isEmpty()) {
    QDir().mkpath(QString::fromLocal8Bit(given));
    return QDir(QString::fromLocal8Bit(given)).absolutePath();
  }
  const QString base = QFileInfo(QStringLiteral("/dev/shm")).isWritable() ? QStringLiteral("/dev/shm") : QDir::tempPath();
  madeFolder() = std::make_unique<QTemporaryDir>(base + QStringLiteral("/kelvo-fuzz-XXXXXX"));
  if (!madeFolder()->isValid()) {
    std::fprintf(stderr, "fuzz: cannot make a folder under %s\n", qPrintable(base));
    std::abort();
  }
  // Registered after the static pointer was constructed, so it runs before that pointer's
  // destructor; the reset deletes the folder.
  std::atexit([] { madeFolder().reset(); });
  return madeFolder()->path();
}

}  // namespace

const QString& folder() {
  static const QString path = makeFolder();
  return path;
}

QString writeFile(const QString& relative, const QByteArray& bytes) {
  const QString path = folder() + QLatin1Char('/') + relative;
  QDir().mkpath(QFileInfo(path).absolutePath());
  QFile file(path);
  if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) || file.write(bytes) != bytes.size()) {
    std::fprintf(stderr, "fuzz: cannot write %s\n", qPrintable(path));
    std::abort();
  }
  return path;
}

void removeAll(const QString& relative) { QDir(folder() + QLatin1Char('/') + relative).removeRecursively(); }

}  // namespace kelvo::fuzz

// Every target: a home and data home inside the run's folder, offscreen Qt,
// and an application object for the readers that need one.
extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
  const QByteArray home = (kelvo::fuzz::folder() + QStringLiteral("/home")).toLocal8Bit();
  QDir().mkpath(QString::fromLocal8Bit(home));
  qputenv("HOME", home);
  qputenv("XDG_DATA_HOME", home + "/.local/share");
  qputenv("XDG_CONFIG_HOME", home + "/.config");
  qputenv("TMPDIR", home + "/tmp");
  QDir().mkpath(QString::fromLocal8Bit(home + "/tmp"));
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  // Not deleted here, since a target that draws text deletes it and puts a QGuiApplication in its
  // place.
  static QCoreApplication* app = new QCoreApplication(*argc, *argv);
  (void)app;
  return 0;
}
