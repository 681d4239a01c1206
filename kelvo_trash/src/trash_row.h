// What the trash screen lists: its rows, and the sources that make them.
#pragma once

#include "trash_entry.h"

#include <QIcon>
#include <QObject>
#include <QString>
#include <QStringList>

#include <qcoro/qcorotask.h>

#include <cstdint>
#include <optional>
#include <vector>

namespace kelvo {

class TrashSource;

// One line of the trash screen. Times are microseconds since the epoch.
struct TrashRow {
  QString key;  // "trash:" and the entry's bin path; unique per item
  QString name;
  std::int64_t at = 0;
  std::int64_t goes = 0;  // when the item is deleted for good
  TrashSource* source = nullptr;
  TrashEntry entry;
  std::optional<QString> label;
  std::optional<QIcon> icon;

  // How long until `goes` from now: "in 29 days", "in 1 day", "in 1 hour",
  // "in 0 hours" (also when overdue).
  QString goesIn() const;
};

// What a put back brought back: how many items, and the paths the items
// whose origin was not known now have.
struct TrashPutBack {
  int count = 0;
  QStringList placed;

  // Where those items went, as a sentence for the user (empty when every
  // item went back where it came from), e.g. "Where IMG_1.jpg came from was
  // not known: it is now in /home/me/Pictures/Kelvo Norra."
  QString whereWords() const;
};

// A source of trash rows. It emits `changed()` when its content changes.
class TrashSource : public QObject {
  Q_OBJECT
 public:
  using QObject::QObject;

  virtual QCoro::Task<std::vector<TrashRow>> rows() = 0;
  // Deletes for good the items of those rows that belong to this source.
  virtual QCoro::Task<void> eraseRows(std::vector<TrashRow> rows) = 0;
  // Puts back the items of those rows that belong to this source; answers
  // how many came back, and where those of unknown origin went.
  virtual QCoro::Task<TrashPutBack> restoreRows(std::vector<TrashRow> rows) = 0;

 signals:
  void changed();
};

}  // namespace kelvo
