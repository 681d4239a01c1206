#include "roll_fixture.h"

#include "engine_binding.h"
#include "ffmpeg_job_runner.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>

namespace kelvo::testing {

void useRealFfmpeg() {
  static FfmpegJobRunner* runner = [] {
    FfmpegJobRunner* made = makeFfmpegJobRunner().release();  // lives for the whole program
    EngineBinding::setServiceForTesting(FfmpegJobRunner::kRegistrarName, made);
    return made;
  }();
  (void)runner;
}

bool runFfmpeg(const QStringList& arguments) {
  QProcess process;
  process.start(QStringLiteral("ffmpeg"),
                QStringList{QStringLiteral("-v"), QStringLiteral("error"), QStringLiteral("-nostdin"), QStringLiteral("-y")} +
                    arguments);
  process.waitForFinished(60'000);
  if (process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0) {
    ADD_FAILURE() << process.readAllStandardError().toStdString();
    return false;
  }
  return true;
}

QString makeClip(const QString& path, double seconds) {
  QDir().mkpath(QFileInfo(path).absolutePath());
  EXPECT_TRUE(runFfmpeg({QStringLiteral("-f"), QStringLiteral("lavfi"), QStringLiteral("-i"),
                         QStringLiteral("testsrc2=size=160x120:rate=25:duration=%1").arg(seconds), QStringLiteral("-c:v"),
                         QStringLiteral("mpeg4"), QStringLiteral("-q:v"), QStringLiteral("8"), path}));
  return path;
}

QString writeFile(const QString& path, const QByteArray& bytes) {
  QDir().mkpath(QFileInfo(path).absolutePath());
  QFile file(path);
  EXPECT_TRUE(file.open(QIODevice::WriteOnly)) << path.toStdString();
  file.write(bytes);
  return path;
}

QByteArray readFile(const QString& path) {
  QFile file(path);
  if (!file.open(QIODevice::ReadOnly)) return {};
  return file.readAll();
}

}  // namespace kelvo::testing
