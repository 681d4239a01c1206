// An item action's tile on a card, 76 wide: its symbol over its label (at
// most two lines) on a rounded surface in the secondary container colour,
// or the error colours when destructive; drawn at 40% and inert while it
// has no handler.
#pragma once

#include "ui/item_action.h"

#include <QAbstractButton>
#include <QStringList>

namespace kelvo {

class SmallAction final : public QAbstractButton {
  Q_OBJECT
 public:
  static constexpr int kWidth = 76;

  SmallAction(QString icon, QString label, std::function<void()> onTap, bool destructive, QWidget* parent = nullptr);
  const QString& label() const { return label_; }
  // The label as drawn: at most two lines, the second cut with an ellipsis.
  const QStringList& lines() const { return lines_; }
  // 1 for a tile with a handler, 0.4 without.
  double contentOpacity() const { return isEnabled() ? 1.0 : 0.4; }
  QSize sizeHint() const override;

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  QString icon_;
  QString label_;
  bool destructive_;
  QStringList lines_;
  double lineHeight_;
};

}  // namespace kelvo
