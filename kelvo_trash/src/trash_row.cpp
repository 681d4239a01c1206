/*
 * Puts into words how long a row has left and where items of unknown origin were put. Both methods
 * just read their own struct; goesIn() also reads the clock.
 */
#include "trash_row.h"

#include "clock.h"
#include "trash_paths.h"

#include <QDir>

#include <algorithm>

namespace kelvo {

QString TrashRow::goesIn() const {
  constexpr std::int64_t kDay = 86'400'000'000;
  constexpr std::int64_t kHour = 3'600'000'000;
  const std::int64_t left = goes - Clock::nowMicros();
  // Division drops the rest, so 47 hours read as 1 day. Below a day hours are used, and the clamp
  // turns overdue times into 0.
  const std::int64_t days = left / kDay;
  if (days >= 1) return QStringLiteral("in %1 %2").arg(days).arg(QLatin1String(days == 1 ? "day" : "days"));
  const std::int64_t hours = std::clamp<std::int64_t>(left / kHour, 0, 24);
  return QStringLiteral("in %1 %2").arg(hours).arg(QLatin1String(hours == 1 ? "hour" : "hours"));
}

QString TrashPutBack::whereWords() const {
  if (placed.isEmpty()) return {};
  QStringList folders;
  for (const QString& path : placed) {
    const QString folder = QDir::toNativeSeparators(TrashPaths::folderOf(path));
    // Two items in one folder name it once.
    if (!folders.contains(folder)) folders << folder;
  }
  if (placed.size() == 1) {
    return QStringLiteral("Where %1 came from was not known: it is now in %2.")
        .arg(TrashPaths::nameOf(placed.front()), folders.front());
  }
  return QStringLiteral("Where %1 of them came from was not known: they are now in %2.")
      .arg(placed.size())
      .arg(folders.join(QStringLiteral(" and ")));
}

}  // namespace kelvo
