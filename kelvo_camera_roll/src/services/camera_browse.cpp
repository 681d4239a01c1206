/*
 * Orders, groups and labels what the camera roll's browse list shows. Names are compared by
 * cutting them into digit and other runs and comparing these pair by pair, while dates are reduced
 * to numeric month keys that serve both filtering and grouping. The functions keep no state
 * between calls.
 */
#include "services/camera_browse.h"

#include <cmath>
#include <limits>

namespace kelvo {
namespace {

// The maximal runs of ASCII digits and of other characters.
std::vector<QStringView> runsOf(const QString& text) {
  // The runs are views into `text`, which must outlive them. "img12b" gives "img", "12" and "b";
  // an empty text gives no runs, as the loop starts at 1.
  std::vector<QStringView> runs;
  const auto isDigit = [](QChar c) { return c >= QLatin1Char('0') && c <= QLatin1Char('9'); };
  qsizetype start = 0;
  for (qsizetype i = 1; i <= text.size(); ++i) {
    if (i == text.size() || isDigit(text[i]) != isDigit(text[start])) {
      runs.push_back(QStringView(text).mid(start, i - start));
      start = i;
    }
  }
  return runs;
}

// Looking at the first character is enough, since a run never mixes digits with others. A number
// too large for 64 bits also gives nullopt, and compareNatural then compares it as text.
std::optional<std::int64_t> digitsValue(QStringView run) {
  if (run.isEmpty() || run[0] < QLatin1Char('0') || run[0] > QLatin1Char('9')) return std::nullopt;
  bool ok = false;
  const qlonglong value = run.toLongLong(&ok);
  if (!ok) return std::nullopt;
  return value;
}

int sign(qsizetype value) { return value < 0 ? -1 : (value > 0 ? 1 : 0); }

}  // namespace

CameraEntry CameraEntry::roll(CameraItem item) {
  // The id and the date are read first because the item is moved away in the return.
  QString id = idOf(item);
  QDateTime date = item.takenAt();
  return CameraEntry(std::move(item), std::move(id), std::move(date));
}

QString CameraEntry::idOf(const CameraItem& item) { return QStringLiteral("roll:") + QString::number(item.takenAtMicros()); }

int compareNatural(const QString& a, const QString& b) {
  // The lowered copies need names of their own: the runs below point into them.
  const QString lowerA = a.toLower();
  const QString lowerB = b.toLower();
  const std::vector<QStringView> runsA = runsOf(lowerA);
  const std::vector<QStringView> runsB = runsOf(lowerB);
  const std::size_t shared = std::min(runsA.size(), runsB.size());
  for (std::size_t i = 0; i < shared; ++i) {
    const auto valueA = digitsValue(runsA[i]);
    const auto valueB = digitsValue(runsB[i]);
    int order = 0;
    if (valueA && valueB) {
      // Equal values put the shorter run first, so "a1" (1 digit) comes before "a01" (2 digits).
      order = *valueA < *valueB ? -1 : (*valueA > *valueB ? 1 : sign(runsA[i].size() - runsB[i].size()));
    } else {
      order = sign(runsA[i].compare(runsB[i], Qt::CaseSensitive));
    }
    if (order != 0) return order;
  }
  // With all shared runs equal, the name with fewer runs comes first, as "a" before "a1".
  return sign(qsizetype(runsA.size()) - qsizetype(runsB.size()));
}

int monthKey(const QDateTime& date) { return date.date().year() * 100 + date.date().month(); }

bool inMonths(const QSet<int>& months, const QDateTime& date) { return months.isEmpty() || months.contains(monthKey(date)); }

std::vector<int> YearGroup::keys() const {
  std::vector<int> list;
  for (const auto& [month, count] : months) list.push_back(year * 100 + month);
  return list;
}

std::vector<YearGroup> groupByMonth(const std::vector<QDateTime>& dates) {
  // Descending keys keep the months of a year together, so looking at the last group is enough:
  // 202403, 202401, 202312 give 2024 with months 3 and 1, then 2023 with 12.
  std::map<int, int, std::greater<>> perMonth;
  for (const QDateTime& date : dates) ++perMonth[monthKey(date)];
  std::vector<YearGroup> years;
  for (const auto& [key, count] : perMonth) {  // newest month first
    const int year = key / 100;
    if (years.empty() || years.back().year != year) years.push_back(YearGroup{year, 0, {}});
    years.back().months.emplace_back(key % 100, count);
    years.back().total += count;
  }
  return years;
}

QString formatBytes(std::int64_t bytes) {
  if (bytes < 1024) return QString::number(std::max<std::int64_t>(bytes, 0)) + QStringLiteral(" B");
  static const char* const kUnits[] = {"KB", "MB", "GB", "TB"};
  // From 9.95 on, one decimal would round to 10.0, so whole numbers are used: 10239 bytes are
  // 9.999 KB and become "10 KB".
  const auto rounded = [](double v) { return v >= 9.95 ? std::round(v) : std::round(v * 10) / 10; };
  double v = double(bytes) / 1024;
  std::size_t unit = 0;
  double r = rounded(v);
  // The rounded value decides, so 1048575 bytes, which round to 1024 KB, become "1 MB".
  while (r >= 1024 && unit + 1 < std::size(kUnits)) {
    v /= 1024;
    ++unit;
    r = rounded(v);
  }
  const bool whole = r == std::floor(r);
  return (whole ? QString::number(std::int64_t(r)) : QString::number(r, 'f', 1)) + QLatin1Char(' ') +
         QLatin1String(kUnits[unit]);
}

}  // namespace kelvo
