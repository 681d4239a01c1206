// An item action's tile on a card: its symbol and label in a rounded,
// tappable pill; in the error colours when destructive; faded and inert
// while it has no handler.
#pragma once

#include "ui/item_action.h"

#include <QAbstractButton>

namespace kelvo {

class SmallAction final : public QAbstractButton {
  Q_OBJECT
 public:
  SmallAction(QString icon, QString label, std::function<void()> onTap, bool destructive, QWidget* parent = nullptr);
  const QString& label() const { return label_; }
  QSize sizeHint() const override;

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  QString icon_;
  QString label_;
  bool destructive_;
};

}  // namespace kelvo
