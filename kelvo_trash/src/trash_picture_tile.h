// One item's square tile on the trash screen: its picture with cut corners,
// a primary wash while ticked, "goes in ..." at the bottom right and a tick
// button at the top right. A tap and a long press call back.
#pragma once

#include "trash_row.h"

#include "controls/control.h"

#include <QWidget>

#include <functional>

namespace kelvo {

class IconButton;

class TrashPictureTile final : public TapArea {
  Q_OBJECT
 public:
  TrashPictureTile(TrashRow row, QWidget* picture, bool ticked, std::function<void()> onTick,
                   std::function<void()> onTap, std::function<void()> onLongPress, QWidget* parent = nullptr);

  const TrashRow& row() const { return row_; }
  bool ticked() const { return ticked_; }
  IconButton* tickButton() const { return tick_; }
  QString badgeText() const;

  static constexpr int kLongPressMs = TapArea::kLongPressMs;

 protected:
  void resizeEvent(QResizeEvent* event) override;

 private:
  TrashRow row_;
  QWidget* picture_;
  QWidget* wash_;
  QWidget* badge_;
  IconButton* tick_;
  bool ticked_;
};

}  // namespace kelvo
