// The browsing helpers of the camera roll: browse entries and their ids,
// the three sort orders with their tie-break, the natural comparison of
// names, month keys (year × 100 + month) and the year-and-month grouping,
// grouping by a key, and byte sizes written for people.
#pragma once

#include "services/camera_enums.h"
#include "services/camera_item.h"

#include <QDateTime>
#include <QSet>
#include <QString>

#include <algorithm>
#include <cstdint>
#include <functional>
#include <map>
#include <utility>
#include <vector>

namespace kelvo {

// One entry of the browse list: an item of the roll.
class CameraEntry {
 public:
  static CameraEntry roll(CameraItem item);
  // "roll:" and the item's taken time in microseconds since the epoch.
  static QString idOf(const CameraItem& item);

  const CameraItem& item() const { return item_; }
  const QString& id() const { return id_; }
  CameraKind kind() const { return item_.kind(); }
  // The taken time, in local time.
  const QDateTime& date() const { return date_; }

 private:
  CameraEntry(CameraItem item, QString id, QDateTime date)
      : item_(std::move(item)), id_(std::move(id)), date_(std::move(date)) {}

  CameraItem item_;
  QString id_;
  QDateTime date_;
};

// Negative, 0 or positive: case-insensitive, digit runs by their value
// ("img 2" before "IMG 10", "a1" before "a01").
int compareNatural(const QString& a, const QString& b);

// A new list sorted by `by` (dates earlier first, sizes smaller first, names
// naturally), reversed unless `ascending`; ties put the later date first in
// either direction.
template <class T>
std::vector<T> sortedBy(const std::vector<T>& items, CameraSortBy by, bool ascending,
                        const std::function<QDateTime(const T&)>& date, const std::function<QString(const T&)>& name,
                        const std::function<std::int64_t(const T&)>& size) {
  // Each size is read once per sort, so a file written over meanwhile
  // cannot make the order contradict itself.
  std::vector<std::int64_t> sizes;
  if (by == CameraSortBy::size) {
    sizes.reserve(items.size());
    for (const T& item : items) sizes.push_back(size(item));
  }
  const auto compareBy = [&](std::size_t a, std::size_t b) -> int {
    switch (by) {
      case CameraSortBy::date: {
        const QDateTime da = date(items[a]), db = date(items[b]);
        return da < db ? -1 : (db < da ? 1 : 0);
      }
      case CameraSortBy::size: return sizes[a] < sizes[b] ? -1 : (sizes[b] < sizes[a] ? 1 : 0);
      case CameraSortBy::name: return compareNatural(name(items[a]), name(items[b]));
    }
    return 0;
  };
  std::vector<std::size_t> order(items.size());
  for (std::size_t i = 0; i < order.size(); ++i) order[i] = i;
  std::stable_sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) {
    int compared = ascending ? compareBy(a, b) : compareBy(b, a);
    if (compared == 0) return date(items[b]) < date(items[a]);  // the later one first
    return compared < 0;
  });
  std::vector<T> sorted;
  sorted.reserve(items.size());
  for (const std::size_t i : order) sorted.push_back(items[i]);
  return sorted;
}

// Year × 100 + month of `date` in its own zone (202403 is March 2024).
int monthKey(const QDateTime& date);
// True when `months` is empty or holds the month of `date`.
bool inMonths(const QSet<int>& months, const QDateTime& date);

struct YearGroup {
  int year = 0;
  int total = 0;
  std::vector<std::pair<int, int>> months;  // (month 1..12, count), newest first
  std::vector<int> keys() const;
};

// Years newest first, each with its months newest first.
std::vector<YearGroup> groupByMonth(const std::vector<QDateTime>& dates);

struct Group {
  QString key;  // "" stands for the items without a value
  QString label;
  int count = 0;
};

// The groups of `items` by key, the larger first (then by lower-cased
// label), the group with the key "" last; a key's label is its first item's.
template <class T>
std::vector<Group> groupBy(const std::vector<T>& items, const std::function<QString(const T&)>& key,
                           const std::function<QString(const T&)>& label) {
  std::vector<Group> groups;
  std::map<QString, std::size_t> index;
  for (const T& item : items) {
    const QString k = key(item);
    auto [found, fresh] = index.try_emplace(k, groups.size());
    if (fresh) groups.push_back(Group{k, label(item), 0});
    ++groups[found->second].count;
  }
  std::stable_sort(groups.begin(), groups.end(), [](const Group& a, const Group& b) {
    if (a.key.isEmpty() != b.key.isEmpty()) return b.key.isEmpty();
    if (a.count != b.count) return a.count > b.count;
    return a.label.toLower() < b.label.toLower();
  });
  return groups;
}

// "1023 B", "1.5 KB", "10 KB", "1 MB" ... up to "TB".
QString formatBytes(std::int64_t bytes);

}  // namespace kelvo
