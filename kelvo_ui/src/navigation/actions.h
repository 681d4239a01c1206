// Bar actions and the rows of the kit's pop-up menus.
//
//   auto* share = new BarAction("share", "Share", [this] { share(); });
//   QWidget* row = kelvoIconMenuItem(0, "help_outline", "Show hints");
#pragma once

#include "icon_button.h"

#include <QWidget>

#include <qcoro/qcorotask.h>

#include <any>
#include <functional>
#include <optional>
#include <vector>

namespace kelvo {

// An action of an app bar: an icon button with its label as tooltip. When
// the bar is too narrow, it moves into the bar's "More" menu.
class BarAction final : public IconButton {
  Q_OBJECT
 public:
  BarAction(const QString& icon, const QString& label, std::function<void()> onPressed, QWidget* parent = nullptr);
  const QString& label() const { return label_; }
  void press() const {
    if (onPressed_) onPressed_();
  }

 private:
  QString label_;
  std::function<void()> onPressed_;
};

// A pop-up menu row 56 high answering `value` when chosen: the leading
// control, a 16 gap and the label in the medium title style at 600.
QAbstractButton* kelvoMenuRow(std::any value, QWidget* leading, const QString& label);
// A row whose leading control is the glyph in a 40 circle of the primary
// colour.
QAbstractButton* kelvoIconMenuItem(std::any value, const QString& icon, const QString& label);

// Opens a pop-up menu of `rows` (made when it opens) under `anchor` and
// answers the chosen row's value, or nothing when it was closed without a
// choice.
QCoro::Task<std::any> showKelvoPopupMenu(QWidget* anchor, std::function<std::vector<QAbstractButton*>()> rows);

}  // namespace kelvo
