// Starts the audio engine under an application object, lets the
// application go, and prints how many of the program's threads are still
// the engine's mixer once they had a few seconds to end (Linux only: -1
// elsewhere). With "aloud", the engine plays on the sound server the
// environment names: it prints "aloud" once it does, and the application
// goes once a line comes on standard input.
#include "audio_engine.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QSocketNotifier>
#include <QThread>
#include <QTimer>

#include <cstdio>
#include <cstring>

int main(int argc, char** argv) {
  const bool aloud = argc > 1 && std::strcmp(argv[1], "aloud") == 0;
  {
    QCoreApplication application(argc, argv);
    kelvo::AudioEngine& engine = kelvo::AudioEngine::instance();
    QCoro::waitFor(engine.initialize(aloud ? kelvo::AudioEngine::Output::automatic : kelvo::AudioEngine::Output::silent));
    if (aloud) {
      std::printf("%s\n", engine.playsAloud() ? "aloud" : "silent");
      std::fflush(stdout);
      if (!engine.playsAloud()) return 1;
      QSocketNotifier input(0, QSocketNotifier::Read);
      QObject::connect(&input, &QSocketNotifier::activated, &application, &QCoreApplication::quit);
      QTimer::singleShot(120'000, &application, &QCoreApplication::quit);
      application.exec();
    }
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
