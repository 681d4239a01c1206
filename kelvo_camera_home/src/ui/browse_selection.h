// The browse section's selection: a tile's tap and hold menu, the chosen
// entries and their marks on the tiles, the bar over the list while
// selecting, and the delete of the chosen entries with its Undo.
#pragma once

#include "services/camera_browse.h"

#include <QObject>
#include <QString>

#include <qcoro/qcorotask.h>

#include <functional>
#include <optional>
#include <set>
#include <utility>
#include <vector>

class QAbstractButton;
class QLabel;
class QWidget;

namespace kelvo {

class TakenItems;

class BrowseSelection final : public QObject {
  Q_OBJECT
 public:
  // Its menus, questions and notices show over `context`.
  BrowseSelection(TakenItems& taken, QWidget* context, QObject* parent);
  ~BrowseSelection() override;

  // A tap opens an entry or, while selecting, toggles it; a hold opens the
  // entry's menu ("Open", "Select many" and its actions).
  bool selecting() const { return selection_.has_value(); }
  // The chosen entries in the order they were chosen.
  const std::vector<CameraEntry>& selected() const;
  bool isSelected(const QString& id) const;
  void tapped(const CameraEntry& entry);
  QCoro::Task<void> held(CameraEntry entry);
  void toggleSelected(const CameraEntry& entry);
  // Selection mode with `entries` chosen; none leaves it.
  void setSelection(std::optional<std::vector<CameraEntry>> entries);
  // Asks, then moves the chosen entries to the trash one after another,
  // with an Undo that puts them back in the same order.
  QCoro::Task<void> deleteSelected();
  // The bar over the list while selecting.
  QWidget* bar() const { return bar_; }

  // The entries the list shows now: "All" chooses them, and the bar shows
  // only over a list that is not empty.
  void setShown(std::vector<CameraEntry> shown);

  // A grid cell for `entry`, with its selection marks while selecting.
  QWidget* tileOf(const CameraEntry& entry, QWidget* parent);
  // Points a tile made earlier at another entry; false when it cannot.
  bool repointTile(QWidget* cell, const CameraEntry& entry);

 signals:
  // The chosen entries changed (or selecting began or ended): the tiles
  // are to be made again with their new marks.
  void changed();

 private:
  QWidget* makeBar();
  void updateBar();
  // A tile's tap and hold.
  std::pair<std::function<void()>, std::function<void()>> tileCalls(const CameraEntry& entry);

  TakenItems& taken_;
  QWidget* context_;
  std::vector<CameraEntry> shown_;
  std::optional<std::vector<CameraEntry>> selection_;
  std::set<QString> chosenIds_;  // the ids in selection_, for lookups
  std::set<QString> framed_;     // chosen entries whose frame has faded in
  QWidget* bar_ = nullptr;
  QLabel* selectedCount_ = nullptr;
  QAbstractButton* allNone_ = nullptr;
  QAbstractButton* deleteSelected_ = nullptr;
};

}  // namespace kelvo
