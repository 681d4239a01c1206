// Starts one FFmpeg job through the runner that would run for minutes, says
// "running" once FFmpeg reports progress, and waits to be killed.
#include "ffmpeg_job_runner.h"

#include <QCoreApplication>

#include <cstdio>

int main(int argc, char** argv) {
  QCoreApplication application(argc, argv);
  std::unique_ptr<kelvo::FfmpegJobRunner> runner = kelvo::makeFfmpegJobRunner();
  bool said = false;
  (void)runner->runInBackground(
      {QStringLiteral("-re"), QStringLiteral("-f"), QStringLiteral("lavfi"), QStringLiteral("-i"),
       QStringLiteral("testsrc2=size=64x48:rate=5:duration=600"), QStringLiteral("-f"), QStringLiteral("null"),
       QStringLiteral("-")},
      [](kelvo::FfmpegJobHandle) { QCoreApplication::exit(1); },
      [&said](kelvo::FfmpegStatistics) {
        if (said) return;
        said = true;
        std::puts("running");
        std::fflush(stdout);
      });
  return QCoreApplication::exec();
}
