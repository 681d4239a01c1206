/*
 * Sorts rows into groups by local calendar day and words each day relative to today.
 */
#include "trash_days.h"

#include <QDateTime>
#include <QLocale>

namespace kelvo {

std::vector<TrashDayGroup> trashDayGroups(const std::vector<TrashRow>& rows) {
  std::vector<TrashDayGroup> groups;
  for (const TrashRow& row : rows) {
    const QDate day = QDateTime::fromMSecsSinceEpoch(row.at / 1000).date();  // local time
    // Searches all groups, so rows of one day meet even when they are not adjacent.
    auto group = std::find_if(groups.begin(), groups.end(), [&](const TrashDayGroup& g) { return g.day == day; });
    if (group == groups.end()) {
      groups.push_back({day, {}});
      group = std::prev(groups.end());
    }
    group->rows.push_back(row);
  }
  return groups;
}

QString trashDayWords(const QDate& day, const QDate& today) {
  const qint64 days = day.daysTo(today);
  if (days == 0) return QStringLiteral("Deleted today");
  if (days == 1) return QStringLiteral("Deleted yesterday");
  // Days after today give a negative count and also end up here, with their date.
  return QStringLiteral("Deleted ") + QLocale(QLocale::English, QLocale::UnitedStates).toString(day, "ddd, MMM d");
}

}  // namespace kelvo
