// The kept photo bursts as a grid of their covers, newest first. Tapping
// a tile opens the burst viewer; pressing and holding one asks to delete
// the archive and its cover.
#pragma once

#include "services/burst_archive.h"

#include <QPointer>
#include <QWidget>

#include <qcoro/qcorotask.h>

#include <optional>
#include <vector>

class QLabel;
class QScrollArea;
class QStackedLayout;

namespace kelvo {

class TileGrid;

// The badge of a tile: the shots and the burst's photo.
QString burstBadgeText(int count);
// The delete question's message.
QString burstDeleteMessage(int count);

class BurstArchivesPage final : public QWidget {
  Q_OBJECT
 public:
  explicit BurstArchivesPage(QWidget* parent = nullptr);

  // The list shown, or none while the first listing runs.
  const std::optional<std::vector<BurstArchiveEntry>>& entries() const { return entries_; }
  // The tiles, in list order.
  const std::vector<QWidget*>& tiles() const { return tiles_; }
  // What the page shows in place of the grid: "" while it shows the grid.
  QString message() const;

  // Tile actions (also reached by tap and press-and-hold).
  void openViewer(const BurstArchiveEntry& entry);
  void askDelete(const BurstArchiveEntry& entry);

 private:
  void reload();
  void showEntries(std::vector<BurstArchiveEntry> entries);
  void showFailure();
  static QCoro::Task<void> runList(QPointer<BurstArchivesPage> page);
  static QCoro::Task<void> runDelete(QPointer<BurstArchivesPage> page, BurstArchiveEntry entry);

  std::optional<std::vector<BurstArchiveEntry>> entries_;
  std::vector<QWidget*> tiles_;
  QStackedLayout* stack_ = nullptr;
  QWidget* busy_ = nullptr;
  QLabel* text_ = nullptr;
  QScrollArea* scroll_ = nullptr;
  TileGrid* grid_ = nullptr;
};

}  // namespace kelvo
