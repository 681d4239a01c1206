// One tile of the burst grid: the cover cropped to fill the square (a dim
// grey placeholder while it loads or when there is none), corners rounded
// by 12, and the shots badge at the bottom left. A tap opens; pressing and
// holding it (or the context-menu click) asks to delete.
#pragma once

#include "services/burst_archive.h"

#include "controls/control.h"

#include <QImage>
#include <QPointer>

#include <qcoro/qcorotask.h>

#include <functional>

namespace kelvo {

class BurstTile final : public TapArea {
  Q_OBJECT
 public:
  BurstTile(BurstArchiveEntry entry, std::function<void()> onOpen, std::function<void()> onHold,
            QWidget* parent = nullptr);
  const BurstArchiveEntry& entry() const { return entry_; }
  bool hasCover() const { return !cover_.isNull(); }
  QString badge() const;

  // How long a press lasts before it is a hold.
  static constexpr int kHoldMs = TapArea::kLongPressMs;

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  static QCoro::Task<void> loadCover(QPointer<BurstTile> tile, QString path);
  BurstArchiveEntry entry_;
  QImage cover_;
};

}  // namespace kelvo
