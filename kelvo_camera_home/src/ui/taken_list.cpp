/*
 * Keeps a column of cards in step with the front of the roll's list. rebuild runs at the start and
 * on the roll's changed signal, takes the current items and reuses cards by path; scrolling leads
 * to growIfNear, which has makeUpTo append more. Both keep card i on item i, so cards_.size() is
 * also the index of the next item to make.
 */
#include "ui/taken_list.h"

#include "plain_label.h"
#include "ui/taken_card.h"
#include "ui/taken_items.h"

#include "kit_control.h"
#include "theme_controller.h"

#include <QLabel>
#include <QScrollArea>
#include <QScrollBar>
#include <QTimer>
#include <QVBoxLayout>

namespace kelvo {

TakenList::TakenList(TakenItems& taken, QScrollArea* scroller, QWidget* parent)
    : QWidget(parent), taken_(taken), scroller_(scroller) {
  setObjectName(QStringLiteral("TakenList"));
  column_ = new QVBoxLayout(this);
  column_->setContentsMargins(0, 0, 0, 0);
  column_->setSpacing(12);
  auto* empty = plainLabel(QStringLiteral("Nothing taken yet."));
  styleLabel(empty, themeOf(this).text.bodyMedium, themeOf(this).scheme.onSurfaceVariant);
  empty->setAlignment(Qt::AlignCenter);
  empty_ = empty;
  column_->addWidget(empty_);
  connect(&taken_.roll(), &CameraRoll::changed, this, &TakenList::rebuild);
  if (scroller_) {
    connect(scroller_->verticalScrollBar(), &QScrollBar::valueChanged, this, &TakenList::growIfNear);
    // New cards lengthen the range without moving the value, so the range is followed too.
    connect(scroller_->verticalScrollBar(), &QScrollBar::rangeChanged, this, &TakenList::growIfNear);
  }
  rebuild();
}

std::vector<TakenCard*> TakenList::cards() const { return cards_; }

void TakenList::rebuild() {
  // Read before cards_ is cleared: 20 cards made stay 20, 3 become up to 12, and a roll of 15
  // items caps either.
  const std::size_t shown = std::max<std::size_t>(cards_.size(), kPage);
  items_ = taken_.roll().items();
  // Cards of unchanged items stay; the others go.
  std::map<QString, TakenCard*> old;
  for (TakenCard* card : cards_) {
    column_->removeWidget(card);
    old[card->item().path()] = card;
  }
  cards_.clear();
  const std::size_t count = std::min(shown, items_ ? items_->size() : 0);
  for (std::size_t i = 0; i < count; ++i) {
    const CameraItem& item = (*items_)[i];
    auto found = old.find(item.path());
    TakenCard* card = nullptr;
    if (found != old.end() && (found->second->item() == item || found->second->takeWords(item))) {
      card = found->second;
      // Taken out of `old`, or the loop below would delete a card still in use.
      old.erase(found);
    } else {
      card = new TakenCard(taken_, item);
    }
    column_->addWidget(card);
    cards_.push_back(card);
  }
  for (auto& [path, card] : old) card->deleteLater();
  // The text waits for loaded(), so a roll still loading is not called empty.
  empty_->setVisible(taken_.roll().loaded() && cards_.empty());
}

void TakenList::makeUpTo(std::size_t count) {
  if (!items_) return;
  count = std::min(count, items_->size());
  for (std::size_t i = cards_.size(); i < count; ++i) {
    auto* card = new TakenCard(taken_, (*items_)[i]);
    column_->addWidget(card);
    cards_.push_back(card);
  }
}

void TakenList::growIfNear() {
  if (!scroller_ || !items_ || cards_.size() >= items_->size()) return;
  QScrollBar* bar = scroller_->verticalScrollBar();
  // With a viewport 800 high, 2000 left below returns here, while 1600 or less makes more.
  if (bar->maximum() - bar->value() > 2 * scroller_->viewport()->height()) return;
  // A few cards per turn of the event loop, so a scroll never waits for
  // many; the next few follow on the next turn while still near the end.
  makeUpTo(cards_.size() + kStep);
  // The flag allows one queued turn at a time and is cleared before the call, so that call can
  // queue the next.
  if (!growing_) {
    growing_ = true;
    QTimer::singleShot(0, this, [this] {
      growing_ = false;
      growIfNear();
    });
  }
}

}  // namespace kelvo
