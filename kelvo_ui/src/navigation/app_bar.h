// The bar at the top of every full screen, 56 high: Back and Forward, the
// title (a text, or a control in its place), then the screen's actions. It
// adds a "Show hints" action, and when the actions do not fit its width it
// moves the BarAction items, in order, into a "More" menu; all other
// actions stay.
//
//   auto* bar = new KelvoAppBar({.title = "Trash", .actions = {new BarAction("delete", "Empty", empty)}});
#pragma once

#include "navigation/actions.h"

#include <QColor>
#include <QLineEdit>
#include <QPointer>
#include <QString>
#include <QWidget>

#include <optional>
#include <vector>

class QHBoxLayout;

namespace kelvo {

class ElidedLabel;
class NavButtons;

// A fixed-size gap among a bar's actions; no width counts as 0.
QWidget* barSpacer(std::optional<int> width);

class KelvoAppBar final : public QWidget {
  Q_OBJECT
 public:
  struct Settings {
    bool showHints = true;
    QString title;
    QWidget* titleWidget = nullptr;
    std::vector<QWidget*> actions;
    QColor background;  // invalid: the theme's app bar colour
    QColor foreground;  // invalid: the theme's
  };

  explicit KelvoAppBar(Settings settings, QWidget* parent = nullptr);

  // The actions as shown now, in order (the "More" button among them when
  // it shows), and the BarAction items in the "More" menu.
  std::vector<QWidget*> shownActions() const;
  const std::vector<BarAction*>& overflow() const { return overflow_; }
  // The "More" button, or none while everything fits.
  IconButton* moreButton() const { return more_; }
  BarAction* hintsAction() const { return hints_; }
  NavButtons* navButtons() const { return nav_; }

  // The fitting by the items' fixed widths, for a bar `width` wide:
  // which actions stay and which BarAction items overflow.
  struct Fit {
    std::vector<QWidget*> kept;
    std::vector<BarAction*> overflow;
  };
  Fit fit(const std::vector<QWidget*>& items, int width) const;

  QSize sizeHint() const override { return QSize(640, 56); }
  QSize minimumSizeHint() const override { return QSize(0, 56); }

 protected:
  void resizeEvent(QResizeEvent* event) override;
  void paintEvent(QPaintEvent* event) override;

 private:
  std::vector<QWidget*> withMenu(const std::vector<QWidget*>& kept, const std::vector<BarAction*>& overflow);
  void relayout();
  void openMenu();

  Settings settings_;
  std::vector<QWidget*> items_;  // the actions with the hints action
  std::vector<QWidget*> shown_;
  std::vector<BarAction*> overflow_;
  NavButtons* nav_ = nullptr;
  ElidedLabel* titleLabel_ = nullptr;
  BarAction* hints_ = nullptr;
  IconButton* more_ = nullptr;
  QHBoxLayout* actionsLayout_ = nullptr;
  int laidOutFor_ = -1;
};

// The photo search field's look around `field`: the hint "Search your
// photos (e.g. red car at night)", a gradient image-search glyph in front,
// `button` behind, filled, with a border of radius 24.
QWidget* kelvoSearchDecoration(QLineEdit* field, QWidget* button);

}  // namespace kelvo
