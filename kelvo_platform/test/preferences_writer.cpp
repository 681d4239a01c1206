// Writes ever-growing preferences to the file named on the command line
// until it is killed; with "once", makes one large change and ends at once.
#include "preferences.h"

#include <QCoreApplication>
#include <QTimer>

#include <cstdio>

int main(int argc, char** argv) {
  QCoreApplication application(argc, argv);
  if (argc < 2) return 2;
  auto* store = new kelvo::Preferences(QString::fromLocal8Bit(argv[1]));
  if (argc > 2 && qstrcmp(argv[2], "once") == 0) {
    QStringList values;
    for (int i = 0; i < 200000; ++i) values.append(QStringLiteral("value %1").arg(i));
    (void)store->setStringList(QStringLiteral("list"), values);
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
    if (round == 3) std::puts("writing"), std::fflush(stdout);
  });
  timer->start(0);
  return QCoreApplication::exec();
}
