// Writes ever-growing preferences to the file named on the command line
// until it is killed.
#include "preferences.h"

#include <QCoreApplication>
#include <QTimer>

#include <cstdio>

int main(int argc, char** argv) {
  QCoreApplication application(argc, argv);
  if (argc < 2) return 2;
  auto* store = new kelvo::Preferences(QString::fromLocal8Bit(argv[1]));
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
