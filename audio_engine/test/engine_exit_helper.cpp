// Starts the audio engine's silent output under an application object, lets
// the application go, and prints how many of the program's threads are still
// the engine's mixer once they had a few seconds to end (Linux only: -1
// elsewhere).
#include "audio_engine.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QThread>

#include <cstdio>

int main(int argc, char** argv) {
  {
    QCoreApplication application(argc, argv);
    QCoro::waitFor(kelvo::AudioEngine::instance().initialize(kelvo::AudioEngine::Output::silent));
  }
  int mixers = -1;
#if defined(Q_OS_LINUX)
  // An ended thread leaves the task list a moment after it said it ended.
  const QString tasks = QStringLiteral("/proc/self/task");
  QElapsedTimer waited;
  waited.start();
  do {
    if (mixers > 0) QThread::msleep(10);
    mixers = 0;
    for (const QString& task : QDir(tasks).entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
      QFile name(tasks + QLatin1Char('/') + task + QStringLiteral("/comm"));
      if (name.open(QIODevice::ReadOnly) && name.readAll().trimmed() == "audio mixer") ++mixers;
    }
  } while (mixers > 0 && waited.elapsed() < 5000);
#endif
  std::printf("%d\n", mixers);
  return 0;
}
