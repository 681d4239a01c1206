/*
 * Shows one item of a fixed entry list at a time and turns between its neighbours. The arrow
 * buttons, the arrow keys and sideways wheel events all go through show(), which moves index_,
 * calls rebuild() and then tells onPage_. Changes of the roll or the settings call rebuild()
 * directly, without onPage_. rebuild() looks the item up in the roll afresh, updates title and
 * arrows, and replaces the content unless the same card can stay.
 */
#include "ui/item_pager.h"

#include "text/plain_label.h"
#include "ui/taken_card.h"
#include "ui/taken_items.h"

#include "services/camera_roll.h"
#include "services/camera_settings.h"

#include "controls/control.h"
#include "icon_button.h"
#include "navigation/app_bar.h"
#include "text/elided_label.h"
#include "theme_controller.h"

#include <QKeyEvent>
#include <QLabel>
#include <QScrollArea>
#include <QWheelEvent>

#include <cstdlib>
#include <QVBoxLayout>

namespace kelvo {

// `start` must be a valid position in a list that is not empty: the checked at() throws otherwise.
ItemPager::ItemPager(TakenItems& taken, std::vector<CameraEntry> entries, int start, std::function<void(int)> onPage,
                     QWidget* parent)
    : QWidget(parent), taken_(taken), entries_(std::move(entries)), index_(start), onPage_(std::move(onPage)) {
  setObjectName(QStringLiteral("ItemPager"));
  // names_ runs parallel to entries_ and is read by index_, so it needs one name per entry before
  // the first rebuild().
  for (const CameraEntry& entry : entries_) names_.push_back(entry.item().name());
  setFocusPolicy(Qt::StrongFocus);
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(0);
  title_ = new ElidedLabel;
  styleLabel(title_, themeOf(this).text.titleMedium, &ColorScheme::onSurface);
  layout->addWidget(new KelvoAppBar({.title = entries_.at(std::size_t(start)).item().name(), .titleWidget = title_}));
  auto* row = new QHBoxLayout;
  previous_ = new IconButton(QStringLiteral("chevron_left"), QStringLiteral("Previous"));
  next_ = new IconButton(QStringLiteral("chevron_right"), QStringLiteral("Next"));
  connect(previous_, &QAbstractButton::clicked, this, [this] { show(index_ - 1); });
  connect(next_, &QAbstractButton::clicked, this, [this] { show(index_ + 1); });
  scroller_ = new QScrollArea;
  scroller_->setFrameShape(QFrame::NoFrame);
  scroller_->setWidgetResizable(true);
  scroller_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  row->addWidget(previous_, 0, Qt::AlignVCenter);
  row->addWidget(scroller_, 1);
  row->addWidget(next_, 0, Qt::AlignVCenter);
  layout->addLayout(row, 1);
  // Wheel events arrive at the viewport, so filtering there sees them before the area scrolls.
  scroller_->viewport()->installEventFilter(this);
  connect(&taken_.roll(), &CameraRoll::changed, this, &ItemPager::rebuild);
  connect(&taken_.settings(), &CameraSettings::changed, this, &ItemPager::rebuild);
  // Comes last because it writes to the title, both arrows and the scroller made above. onPage_ is
  // not called for this first page.
  rebuild();
}

std::optional<CameraItem> ItemPager::currentItem() const {
  const CameraEntry& entry = entries_.at(std::size_t(index_));
  std::optional<CameraItem> current;
  for (const CameraItem& item : *taken_.roll().items())
    if (item.takenAtMicros() == entry.item().takenAtMicros() && item.kind() == entry.kind()) current = item;
  return current;
}

QString ItemPager::titleText() const {
  const std::optional<CameraItem> current = currentItem();
  // A gone item falls back on the name last stored by rebuild(), or on its entry's name if it was
  // never found.
  const QString name = current ? current->name() : names_.at(std::size_t(index_));
  if (entries_.size() < 2) return name;
  // The arg() calls act on the suffix alone, so a "%1" inside an item's name is left as it is.
  return name + QStringLiteral("  (%1 of %2)").arg(index_ + 1).arg(entries_.size());
}

void ItemPager::show(int index) {
  // Callers pass index_ - 1 or index_ + 1 unchecked; past either end nothing happens and onPage_
  // stays silent.
  if (index < 0 || std::size_t(index) >= entries_.size() || index == index_) return;
  index_ = index;
  rebuild();
  if (onPage_) onPage_(index_);
}

void ItemPager::keyPressEvent(QKeyEvent* event) {
  // Left and Right are used up here even at the ends of the list; other keys go on to the base
  // class.
  if (event->key() == Qt::Key_Left) return show(index_ - 1);
  if (event->key() == Qt::Key_Right) return show(index_ + 1);
  QWidget::keyPressEvent(event);
}

bool ItemPager::eventFilter(QObject* watched, QEvent* event) {
  if (watched == scroller_->viewport() && event->type() == QEvent::Wheel) {
    const QPoint delta = static_cast<QWheelEvent*>(event)->angleDelta();
    // Returning true keeps a sideways scroll from the scroll area, while a vertical one passes on
    // and scrolls the page.
    if (swiped(delta.x(), delta.y())) return true;
  }
  return QWidget::eventFilter(watched, event);
}

bool ItemPager::swiped(int dx, int dy) {
  // A tie counts as vertical, so a diagonal of 30 by 30 is left to the scroll area.
  if (std::abs(dx) <= std::abs(dy)) return false;
  constexpr int kTurnAt = 120;        // one wheel notch, or a short swipe
  constexpr qint64 kSwipeMs = 400;    // what follows a turn belongs to it
  if (lastTurn_.isValid() && lastTurn_.elapsed() < kSwipeMs) {
    // Each further event starts the wait again, so a long run-out turns one page however long it
    // lasts: the next turn needs 400 ms without sideways events.
    lastTurn_.restart();
    return true;
  }
  // Small steps add up and opposite ones cancel. Three events of -50 give -50, -100, -150; the
  // third passes 120 and turns to the next page.
  swipe_ += dx;
  if (std::abs(swipe_) < kTurnAt) return true;
  // Content pushed to the left brings the next page.
  const int step = swipe_ < 0 ? 1 : -1;
  swipe_ = 0;
  lastTurn_.restart();
  show(index_ + step);
  return true;
}

void ItemPager::rebuild() {
  const std::optional<CameraItem> current = currentItem();
  // Stored while the item is still there, so that the title can name it after it has gone.
  if (current) names_.at(std::size_t(index_)) = current->name();
  title_->setFullText(titleText());
  previous_->setEnabled(index_ > 0);
  next_->setEnabled(std::size_t(index_) + 1 < entries_.size());
  previous_->setVisible(entries_.size() > 1);
  next_->setVisible(entries_.size() > 1);
  // An unchanged item keeps its card (and what is typed in it).
  if (auto* card = qobject_cast<TakenCard*>(content_); card && current && card->item() == *current) return;
  auto* page = new QWidget;
  auto* column = new QVBoxLayout(page);
  column->setContentsMargins(16, 8, 16, 16);
  if (current) {
    content_ = new TakenCard(taken_, *current);
    column->addWidget(content_);
    column->addStretch(1);
  } else {
    auto* gone = plainLabel(QStringLiteral("Deleted."));
    gone->setAlignment(Qt::AlignCenter);
    styleLabel(gone, themeOf(this).text.bodyLarge, &ColorScheme::onSurfaceVariant);
    content_ = gone;
    column->addWidget(gone, 1);
  }
  // The scroll area takes ownership of the page and deletes the one before it, along with the old
  // content. content_ has to point at the new widget by then, as it does in both branches above.
  scroller_->setWidget(page);
}

}  // namespace kelvo
