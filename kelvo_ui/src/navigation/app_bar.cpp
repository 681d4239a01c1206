/*
 * Lays out a bar 56 high with navigation buttons, a title and actions, and moves the actions that
 * do not fit into a menu. The constructor gathers the items and calls relayout, which runs again
 * on each resize: fit splits the items into kept and overflowing, withMenu puts the More button
 * among the kept ones, and the result fills actionsLayout_. overflow_ holds the rest until
 * openMenu hands it to runMenu, which waits for a choice and presses that action. The frame of a
 * search field is built here too.
 */
#include "navigation/app_bar.h"

#include "background.h"
#include "controls/control.h"
#include "hints/hints.h"
#include "kit_style.h"
#include "look/theme.h"
#include "nav_buttons.h"
#include "paint/neon_icon.h"
#include "text/elided_label.h"
#include "theme_controller.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QPainter>
#include <QScreen>

#include <algorithm>

namespace kelvo {

namespace {

const char* const kSpacerWidth = "kelvoBarSpacerWidth";

// A spacer tells its width through the property barSpacer sets, so fit need not wait for a layout;
// any other widget counts as 48, whatever its real size.
int itemWidth(const QWidget* item) {
  if (qobject_cast<const BarAction*>(item) != nullptr) return 48;
  const QVariant spacer = item->property(kSpacerWidth);
  if (spacer.isValid()) return spacer.toInt();
  return 48;
}

bool isBarAction(const QWidget* item) { return qobject_cast<const BarAction*>(item) != nullptr; }

// Takes its arguments by value and guards the widgets with QPointer, because the bar or an action
// may be destroyed while the menu is open.
QCoro::Task<void> runMenu(QPointer<KelvoAppBar> bar, QPointer<IconButton> anchor, std::vector<BarAction*> overflow) {
  std::vector<QPointer<BarAction>> actions(overflow.begin(), overflow.end());
  auto rows = [actions] {
    std::vector<QAbstractButton*> made;
    for (int i = 0; i < static_cast<int>(actions.size()); ++i) {
      // A vanished action gets no row but keeps its number: with the second of three gone, the
      // rows answer 0 and 2, which still index actions.
      if (actions[i] == nullptr) continue;
      made.push_back(kelvoIconMenuItem(i, actions[i]->glyph(), actions[i]->label()));
    }
    return made;
  };
  auto shown = showKelvoPopupMenu(anchor.data(), rows);
  const std::any answer = co_await std::move(shown);
  if (bar == nullptr) co_return;
  const int* index = std::any_cast<int>(&answer);
  if (index == nullptr || *index < 0 || *index >= static_cast<int>(actions.size())) co_return;
  if (BarAction* action = actions[*index]) action->press();
}

// The search field's frame: the field theme's fill and its side, radius 24.
class SearchBox final : public QWidget {
 public:
  explicit SearchBox(QLineEdit* field) : field_(field) {}

 protected:
  void paintEvent(QPaintEvent*) override {
    const ThemeData& theme = themeOf(this);
    const FieldBorder border = AppTheme::fieldBorder(24);
    const BorderSide side = fieldSideOf(theme, {.disabled = !isEnabled(), .error = false,
                                                .focused = field_ != nullptr && field_->hasFocus()});
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(side.color, side.width));
    painter.setBrush(theme.field.fill);
    // The pen is centred on its path, so half its width is taken off each side: a side 2 wide
    // gives an inset of 1, and the whole stroke stays inside the box.
    const double inset = side.width / 2;
    painter.drawRoundedRect(QRectF(rect()).adjusted(inset, inset, -inset, -inset), border.radius, border.radius);
  }
  bool eventFilter(QObject*, QEvent* event) override {
    // The field's focus decides the frame's look, but the box gets no focus event of its own.
    // update only schedules the repaint, and returning false lets the field handle the event as
    // usual.
    if (event->type() == QEvent::FocusIn || event->type() == QEvent::FocusOut) update();
    return false;
  }

 private:
  QPointer<QLineEdit> field_;
};

}  // namespace

QWidget* barSpacer(std::optional<int> width) {
  auto* spacer = new QWidget;
  spacer->setProperty(kSpacerWidth, width.value_or(0));
  spacer->setFixedWidth(width.value_or(0));
  return spacer;
}

KelvoAppBar::KelvoAppBar(Settings settings, QWidget* parent) : QWidget(parent), settings_(std::move(settings)) {
  setFixedHeight(56);
  setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
  const ThemeData& theme = themeOf(this);

  auto* row = new QHBoxLayout(this);
  row->setSizeConstraint(QLayout::SetNoConstraint);  // narrower than its actions: they overflow
  row->setContentsMargins(0, 0, 0, 0);
  row->setSpacing(0);
  auto* titleRow = new QWidget;
  titleRow->setObjectName(QStringLiteral("TitleRow"));
  titleRow->setAccessibleName(settings_.title);
  auto* titleLayout = new QHBoxLayout(titleRow);
  titleLayout->setContentsMargins(0, 0, 0, 0);
  titleLayout->setSpacing(0);
  nav_ = new NavButtons(settings_.foreground);
  titleLayout->addWidget(nav_);
  if (settings_.titleWidget != nullptr) {
    titleLayout->addSpacing(4);
    titleLayout->addWidget(settings_.titleWidget, 1);
    titleLayout->addSpacing(8);
  } else if (!settings_.title.isEmpty()) {
    titleLabel_ = new ElidedLabel(settings_.title);
    titleLabel_->setObjectName(QStringLiteral("Title"));
    titleLabel_->setFont(theme.text.titleSmall.font());
    colourText(titleLabel_, settings_.foreground.isValid() ? ThemeColour(settings_.foreground)
                                                           : ThemeColour(&ColorScheme::onSurface));
    titleLabel_->setContentsMargins(4, 0, 8, 0);
    titleLayout->addWidget(titleLabel_, 1);
  } else {
    titleLayout->addStretch(1);
  }
  row->addWidget(titleRow, 1);
  actionsLayout_ = new QHBoxLayout;
  actionsLayout_->setSpacing(0);
  actionsLayout_->setContentsMargins(0, 0, 8, 0);
  row->addLayout(actionsLayout_);

  // The screen's actions, with the hints action after the last BarAction
  // (or at the end).
  items_ = settings_.actions;
  if (settings_.showHints) {
    hints_ = new BarAction(QStringLiteral("help_outline"), QStringLiteral("Show hints"),
                           [this] { startLogged(KelvoHints::show(this), "hints"); });
    // base() of the reverse iterator is the place just after the last BarAction: [A, spacer]
    // becomes [A, hints, spacer]. As the last BarAction, hints is also the first to overflow.
    auto last = std::find_if(items_.rbegin(), items_.rend(), [](QWidget* w) { return isBarAction(w); });
    items_.insert(last == items_.rend() ? items_.end() : last.base(), hints_);
  }
  for (QWidget* item : items_) {
    item->setParent(this);
    if (auto* icon = qobject_cast<IconButton*>(item); icon != nullptr && settings_.foreground.isValid()) {
      icon->setForeground(settings_.foreground);
    }
  }
  more_ = new IconButton(QStringLiteral("more_vert"), QStringLiteral("More"), this);
  more_->setObjectName(QStringLiteral("More"));
  more_->setAccessibleName(QStringLiteral("More"));
  if (settings_.foreground.isValid()) more_->setForeground(settings_.foreground);
  more_->hide();
  connect(more_, &QAbstractButton::clicked, this, &KelvoAppBar::openMenu);
  relayout();
}

KelvoAppBar::Fit KelvoAppBar::fit(const std::vector<QWidget*>& items, int width) const {
  int total = 0;
  for (QWidget* item : items) total += itemWidth(item);
  int room = width - 96 - (settings_.titleWidget != nullptr ? 72 : 0) - 8;
  Fit fit;
  if (total <= room) {
    fit.kept = items;
    return fit;
  }
  // Not everything fits, so 48 goes to the More button, and the widths of items that cannot
  // overflow come off before any BarAction is placed. At width 360 without a title widget, six
  // BarActions need 288 and have 256; 208 is left, which holds four and leaves 16, so two
  // overflow.
  room -= 48;
  for (QWidget* item : items) {
    if (!isBarAction(item)) room -= itemWidth(item);
  }
  for (QWidget* item : items) {
    auto* action = qobject_cast<BarAction*>(item);
    if (action == nullptr) {
      fit.kept.push_back(item);
    } else if (fit.overflow.empty() && room >= 48) {
      fit.kept.push_back(item);
      room -= 48;
    } else {
      fit.overflow.push_back(action);
    }
  }
  return fit;
}

// Puts More where the last BarAction stood, before whatever follows it in items_. From [A, B, C,
// spacer] with B and C overflowing, one item follows the last BarAction, so More goes in at 2 - 1
// = 1: [A, More, spacer].
std::vector<QWidget*> KelvoAppBar::withMenu(const std::vector<QWidget*>& kept, const std::vector<BarAction*>& overflow) {
  if (overflow.empty()) return kept;
  const auto last = std::find_if(items_.rbegin(), items_.rend(), [](QWidget* w) { return isBarAction(w); });
  const auto after = static_cast<std::ptrdiff_t>(last - items_.rbegin());
  std::vector<QWidget*> shown = kept;
  const std::ptrdiff_t at = std::clamp<std::ptrdiff_t>(static_cast<std::ptrdiff_t>(shown.size()) - after, 0,
                                                       static_cast<std::ptrdiff_t>(shown.size()));
  shown.insert(shown.begin() + at, more_);
  return shown;
}

std::vector<QWidget*> KelvoAppBar::shownActions() const { return shown_; }

void KelvoAppBar::relayout() {
  int width = this->width();
  if (width <= 0 && isHidden()) {
    const QScreen* screen = this->screen();
    width = screen != nullptr ? screen->geometry().width() : 0;
  }
  // Only a new width leads to work; a change to items_ alone would not be picked up here.
  if (width == laidOutFor_) return;
  laidOutFor_ = width;
  const Fit fitted = fit(items_, width);
  overflow_ = fitted.overflow;
  shown_ = withMenu(fitted.kept, fitted.overflow);
  while (actionsLayout_->count() > 0) delete actionsLayout_->takeAt(0);
  // Deleting a layout item leaves its widget alone, so actions that moved into the menu must be
  // hidden or they would stay where they last were.
  for (QWidget* item : items_) item->hide();
  more_->hide();
  for (QWidget* item : shown_) {
    actionsLayout_->addWidget(item, 0, Qt::AlignVCenter);
    item->show();
  }
}

void KelvoAppBar::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  relayout();
}

void KelvoAppBar::paintEvent(QPaintEvent*) {
  const ThemeData& theme = themeOf(this);
  QPainter painter(this);
  QColor background = settings_.background;
  if (!background.isValid()) background = theme.appBar.background.isValid() ? theme.appBar.background : theme.scheme.surface;
  painter.fillRect(rect(), background);
}

// The coroutine starts at once and runs on after the returned task is dropped. It gets a copy of
// overflow_, so a resize while the menu is open cannot change which action a row stands for.
void KelvoAppBar::openMenu() {
  (void)runMenu(QPointer<KelvoAppBar>(this), QPointer<IconButton>(more_), overflow_);
}

QWidget* kelvoSearchDecoration(QLineEdit* field, QWidget* button) {
  auto* box = new SearchBox(field);
  box->setObjectName(QStringLiteral("SearchBox"));
  auto* row = new QHBoxLayout(box);
  row->setContentsMargins(12, 12, 12, 12);
  row->setSpacing(8);
  row->addWidget(new NeonIcon(QStringLiteral("image_search"), 24));
  field->setPlaceholderText(QStringLiteral("Search your photos (e.g. red car at night)"));
  field->setFrame(false);
  field->setTextMargins(0, 0, 0, 0);
  field->setAttribute(Qt::WA_TranslucentBackground);
  QPalette palette = field->palette();
  // The transparent base lets the fill that SearchBox paints show through the field.
  palette.setColor(QPalette::Base, Qt::transparent);
  field->setPalette(palette);
  field->installEventFilter(box);
  row->addWidget(field, 1);
  if (button != nullptr) row->addWidget(button);
  return box;
}

}  // namespace kelvo
