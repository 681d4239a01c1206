// Writes ever-growing preferences to the file named on the command line
// until it is killed; with "once", makes one large change and ends at once;
// with "limited N", makes one large change on a disk that is full after N
// bytes of any file, so the write fails half-way, and ends with 0 when the
// failure was reported.
#include "background.h"
#include "preferences.h"

#include <QCoreApplication>
#include <QTimer>

#include <qcoro/qcorotask.h>

#include <sys/resource.h>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <stdexcept>

namespace {

QStringList manyValues() {
  QStringList values;
  for (int i = 0; i < 200000; ++i) values.append(QStringLiteral("value %1").arg(i));
  return values;
}

QCoro::Task<int> writeReportingFailure(kelvo::Preferences* store) {
  try {
    auto writing = store->setStringList(QStringLiteral("list"), manyValues());
    co_await std::move(writing);
    co_return 1;
  } catch (const std::runtime_error& error) {
    std::printf("the write failed: %s\n", error.what());
    co_return 0;
  }
}

// Says "writing" once a whole file is on disk: a kill from then on must
// leave the old file or the new one, never none.
QCoro::Task<void> sayWritingOnceOnDisk(kelvo::Preferences* store) {
  auto flushing = store->flush();
  co_await std::move(flushing);
  std::puts("writing");
  std::fflush(stdout);
}

}  // namespace

int main(int argc, char** argv) {
  QCoreApplication application(argc, argv);
  if (argc < 2) return 2;
  auto* store = new kelvo::Preferences(QString::fromLocal8Bit(argv[1]));
  if (argc > 3 && qstrcmp(argv[2], "limited") == 0) {
    std::signal(SIGXFSZ, SIG_IGN);  // a write past the limit fails with EFBIG instead
    const rlim_t bytes = std::strtoull(argv[3], nullptr, 10);
    const rlimit limit{bytes, bytes};
    if (setrlimit(RLIMIT_FSIZE, &limit) != 0) return 3;
    return QCoro::waitFor(writeReportingFailure(store));
  }
  if (argc > 2 && qstrcmp(argv[2], "once") == 0) {
    (void)store->setStringList(QStringLiteral("list"), manyValues());
    (void)store->setInt(QStringLiteral("round"), 1);
    return 0;
  }
  int round = 0;
  auto* timer = new QTimer(&application);
  QObject::connect(timer, &QTimer::timeout, [store, &round] {
    ++round;
    QStringList values;
    for (int i = 0; i < 200 * round; ++i) values.append(QStringLiteral("value %1 of round %2").arg(i).arg(round));
    (void)store->setStringList(QStringLiteral("list"), values);
    (void)store->setInt(QStringLiteral("round"), round);
    if (round == 3) kelvo::startLogged(sayWritingOnceOnDisk(store), "preferences writer");
  });
  timer->start(0);
  return QCoreApplication::exec();
}
