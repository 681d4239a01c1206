/*
 * Derives what the browse section shows from plain entry lists, keeping no state between calls
 * apart from one constant locale. Camera items become entries in rollEntries, which
 * choosableEntries and visibleEntries narrow and sort; dayGroups then cuts a list into index
 * ranges for the row layout. The remaining functions translate between scroll offsets, list
 * positions and taken times, treating the position in the list as proportional to the offset.
 */
#include "ui/browse_lists.h"

#include "controls/month_at.h"

#include <QLocale>

#include <algorithm>
#include <cmath>
#include <map>

namespace kelvo {
namespace {

// A fixed locale keeps month and day names in English whatever the system language; it is built
// once, on first use.
const QLocale& english() {
  static const QLocale locale(QLocale::English, QLocale::UnitedStates);
  return locale;
}

CameraKind shownAs(CameraKind kind) { return kind == CameraKind::audio ? CameraKind::video : kind; }

}  // namespace

// The first loop gathers the paths under each pair id, as pointers into `items`, which outlives
// them. A "front" item is dropped only if a different path shares its id, so one whose partner is
// gone still shows.
std::vector<CameraEntry> rollEntries(const std::vector<CameraItem>& items) {
  std::map<QString, std::vector<const QString*>> pathsOfPair;
  for (const CameraItem& item : items)
    if (item.pairId()) pathsOfPair[*item.pairId()].push_back(&item.path());
  const auto hasPartner = [&](const CameraItem& item) {
    const auto& paths = pathsOfPair.at(*item.pairId());
    return std::any_of(paths.begin(), paths.end(), [&](const QString* path) { return *path != item.path(); });
  };
  std::vector<CameraEntry> entries;
  entries.reserve(items.size());
  for (const CameraItem& item : items) {
    // The pair id is tested before hasPartner, which dereferences it and looks it up with at().
    if (item.side() == QStringLiteral("front") && item.pairId() && hasPartner(item)) continue;
    entries.push_back(CameraEntry::roll(item));
  }
  // Stable, so items taken at the same microsecond keep their order from `items`.
  std::stable_sort(entries.begin(), entries.end(), [](const CameraEntry& a, const CameraEntry& b) {
    return a.item().takenAtMicros() > b.item().takenAtMicros();
  });
  return entries;
}

// Keeps the order of `entries`; with no kinds switched on the result is empty.
std::vector<CameraEntry> choosableEntries(const std::vector<CameraEntry>& entries, const std::vector<CameraKind>& kinds) {
  std::vector<CameraEntry> chosen;
  for (const CameraEntry& entry : entries)
    if (std::find(kinds.begin(), kinds.end(), shownAs(entry.kind())) != kinds.end()) chosen.push_back(entry);
  return chosen;
}

std::vector<CameraEntry> visibleEntries(const std::vector<CameraEntry>& choosable,
                                        const std::function<bool(const CameraEntry&)>& passes, CameraSortBy by,
                                        bool ascending, const std::function<std::int64_t(const CameraEntry&)>& size) {
  std::vector<CameraEntry> kept;
  for (const CameraEntry& entry : choosable)
    if (passes(entry)) kept.push_back(entry);
  return sortedBy<CameraEntry>(
      kept, by, ascending, [](const CameraEntry& e) { return e.date(); },
      [](const CameraEntry& e) { return e.item().name(); }, size);
}

// The causes are tested from the broadest down, so an empty roll is reported as such even when
// filters are chosen too.
QString emptyListText(bool rollEmpty, bool kindsEmpty, bool filtersChosen) {
  if (rollEmpty) return QStringLiteral("Photos and videos you take here are kept in this list until you delete them.");
  if (kindsEmpty) return QStringLiteral("Nothing to show: turn on Photos or Videos above.");
  if (filtersChosen) return QStringLiteral("Nothing matches the Dates, Folders or Places chosen.");
  return QStringLiteral("Nothing to show here: what there is may be hidden.");
}

// Compares each entry with the last group only, so it relies on the list's order: a day that comes
// up again later starts a second group. For 5 Jan, 5 Jan, 4 Jan and 31 Dec the groups start at 0,
// 2 and 3, and the first and third carry headings.
std::vector<DayGroup> dayGroups(const std::vector<CameraEntry>& shown) {
  std::vector<DayGroup> groups;
  std::optional<std::pair<int, int>> lastMonth;
  for (std::size_t i = 0; i < shown.size(); ++i) {
    const QDate day = shown[i].date().date();
    if (!groups.empty() && groups.back().day == day) {
      ++groups.back().count;
      continue;
    }
    DayGroup group{day, i, 1, std::nullopt};
    const std::pair<int, int> month{day.year(), day.month()};
    // lastMonth is empty at the start and so differs from any month, which gives the first group a
    // heading.
    if (lastMonth != month) {
      group.heading = monthHeading(day);
      lastMonth = month;
    }
    groups.push_back(std::move(group));
  }
  return groups;
}

QString monthHeading(const QDate& day) {
  return english().standaloneMonthName(day.month(), QLocale::LongFormat) + QStringLiteral(" ") +
         QString::number(day.year());
}

QString dayLabel(const QDate& day) {
  return english().dayName(day.dayOfWeek(), QLocale::ShortFormat) + QStringLiteral(" ") + QString::number(day.day()) +
         QStringLiteral(" ") + english().monthName(day.month(), QLocale::ShortFormat) + QStringLiteral(" ") +
         QString::number(day.year());
}

QString dayBarText(const DayGroup& group) {
  return dayLabel(group.day) + QStringLiteral(" · ") + QString::number(group.count);
}

std::vector<std::pair<double, QString>> monthMarks(const std::vector<CameraEntry>& dated) {
  std::vector<std::pair<double, QString>> marks;
  // This also keeps `last` above zero for the division below. With five entries and a new month at
  // index 2, the mark sits at 2 / 4 = 0.5.
  if (dated.size() < 4) return marks;
  const double last = double(dated.size() - 1);
  std::optional<std::pair<int, int>> previous;
  for (std::size_t i = 0; i < dated.size(); ++i) {
    const QDate day = dated[i].date().date();
    const std::pair<int, int> month{day.year(), day.month()};
    if (previous == month) continue;
    previous = month;
    marks.emplace_back(double(i) / last, english().monthName(day.month(), QLocale::ShortFormat) + QStringLiteral(" ") +
                                             QString::number(day.year()));
  }
  return marks;
}

std::optional<QString> monthLabelAt(const std::vector<CameraEntry>& dated, double fraction) {
  std::vector<QDateTime> dates;
  dates.reserve(dated.size());
  for (const CameraEntry& entry : dated) dates.push_back(entry.date());
  return monthAt(dates, fraction);
}

std::optional<std::size_t> indexAtOffset(double offset, double maxExtent, std::size_t count) {
  if (count == 0) return std::nullopt;
  const double fraction = maxExtent > 0 ? std::clamp(offset / maxExtent, 0.0, 1.0) : 0.0;
  // An offset of 250 out of 1000 over 11 entries gives 0.25 × 10 = 2.5, rounded to index 3.
  return std::size_t(std::round(fraction * double(count - 1)));
}

std::optional<std::int64_t> topDate(const std::vector<CameraEntry>& dated, double offset, double maxExtent) {
  const std::optional<std::size_t> index = indexAtOffset(offset, maxExtent, dated.size());
  if (!index) return std::nullopt;
  // Microseconds to milliseconds, the unit restoreOffset compares in.
  return dated[*index].item().takenAtMicros() / 1000;
}

// Scans the whole list, so the entries need not be sorted by time. A bestDistance of -1 means
// nothing has been found yet, and the strict comparison keeps the earlier index on a tie. Index 3
// of 7 entries with an extent of 1200 gives 1200 × 3 / 6 = 600.
std::optional<double> restoreOffset(const std::vector<CameraEntry>& dated, std::int64_t dateMs, double maxExtent) {
  if (dated.size() < 2) return std::nullopt;
  std::size_t best = 0;
  std::int64_t bestDistance = -1;
  for (std::size_t i = 0; i < dated.size(); ++i) {
    const std::int64_t taken = dated[i].item().takenAtMicros() / 1000;
    const std::int64_t distance = taken > dateMs ? taken - dateMs : dateMs - taken;
    if (bestDistance < 0 || distance < bestDistance) {
      best = i;
      bestDistance = distance;
    }
  }
  return maxExtent * double(best) / double(dated.size() - 1);
}

}  // namespace kelvo
