#include "ui/browse_list.h"

#include "kit_control.h"
#include "plain_label.h"
#include "theme_controller.h"

#include <QLabel>
#include <QResizeEvent>
#include <QScrollBar>

#include <cmath>
#include <set>

namespace kelvo {

BrowseList::BrowseList(QScrollArea* scroller, Maker makeCell, Maker makeCard, QWidget* parent)
    : QWidget(parent), scroller_(scroller), makeCell_(std::move(makeCell)), makeCard_(std::move(makeCard)) {
  setObjectName(QStringLiteral("BrowseList"));
  pinned_ = label(QString(), false, this);
  pinned_->setObjectName(QStringLiteral("PinnedDayBar"));
  pinned_->hide();
  if (scroller_) {
    connect(scroller_->verticalScrollBar(), &QScrollBar::valueChanged, this, &BrowseList::fill);
    connect(scroller_->verticalScrollBar(), &QScrollBar::rangeChanged, this, &BrowseList::fill);
  }
}

QSize BrowseList::sizeHint() const { return {GridMetrics::kMaxCell, rows_.height()}; }

void BrowseList::setEntries(std::vector<CameraEntry> shown, bool dayGrouped, BrowseRows::Run run) {
  shown_ = std::move(shown);
  dayGrouped_ = dayGrouped;
  run_ = run;
  layOut();
}

void BrowseList::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  if (event->size().width() != event->oldSize().width()) layOut();
  else fill();
}

void BrowseList::remake() {
  for (auto& [key, widget] : made_) {
    widget->hide();
    widget->deleteLater();
  }
  made_.clear();
  fill();
}

void BrowseList::layOut() {
  rows_ = BrowseRows::layOut(shown_, dayGrouped_, run_, width(), heights_);
  setFixedHeight(rows_.height());
  fill();
  emit laidOut();
}

int BrowseList::offsetInContent() const {
  if (!scroller_ || !scroller_->widget()) return 0;
  return mapTo(scroller_->widget(), QPoint(0, 0)).y();
}

QString BrowseList::keyOf(const BrowseRow& row) const {
  switch (row.kind) {
    case BrowseRow::Kind::heading: return QStringLiteral("heading:") + row.text;
    case BrowseRow::Kind::dayBar: return QStringLiteral("day:") + row.text;
    case BrowseRow::Kind::grid:
      return QStringLiteral("grid:%1:%2:%3").arg(shown_[row.first].id()).arg(row.count).arg(width());
    case BrowseRow::Kind::card:
      if (run_ == BrowseRows::Run::tiles) return QStringLiteral("tile:") + shown_[row.first].id();
      // A renamed, replaced or transcribed item gets a card of its own.
      return QStringLiteral("card:%1:%2:%3:%4")
          .arg(shown_[row.first].id(), shown_[row.first].item().path(), shown_[row.first].item().name())
          .arg(shown_[row.first].item().words().size());
  }
  return {};
}

QLabel* BrowseList::label(const QString& text, bool heading, QWidget* parent) const {
  const ThemeData& theme = themeOf(this);
  QLabel* label = plainLabel(text, parent);
  TextStyle style = heading ? theme.text.titleLarge.withWeight(700) : theme.text.titleSmall.withWeight(700);
  styleLabel(label, style, theme.scheme.onSurface);
  if (!heading) {
    label->setAutoFillBackground(true);
    QPalette palette = label->palette();
    palette.setColor(QPalette::Window, theme.scheme.surface);
    label->setPalette(palette);
  }
  label->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
  return label;
}

QWidget* BrowseList::make(const BrowseRow& row) {
  switch (row.kind) {
    case BrowseRow::Kind::heading: return label(row.text, true, this);
    case BrowseRow::Kind::dayBar: return label(row.text, false, this);
    case BrowseRow::Kind::grid: {
      auto* strip = new QWidget(this);
      const GridMetrics grid = GridMetrics::forWidth(width());
      for (std::size_t i = 0; i < row.count; ++i) {
        QWidget* cell = makeCell_(shown_[row.first + i], strip);
        const int x = int(std::lround(double(i) * (grid.cell + GridMetrics::kGap)));
        cell->setGeometry(x, 0, int(std::lround(grid.cell)), int(std::lround(grid.cell)));
      }
      return strip;
    }
    case BrowseRow::Kind::card:
      return run_ == BrowseRows::Run::tiles ? makeCell_(shown_[row.first], this) : makeCard_(shown_[row.first], this);
  }
  return nullptr;
}

void BrowseList::fill() {
  if (filling_) return;
  filling_ = true;
  int top = 0, bottom = rows_.height();
  if (scroller_) {
    const int view = scroller_->viewport()->height();
    top = scroller_->verticalScrollBar()->value() - offsetInContent();
    bottom = top + view;
    top -= view;
    bottom += view;
  }
  // Measure until the heights settle: a measured card moves what follows.
  std::set<QString> wanted;
  for (int pass = 0; pass < 4; ++pass) {
    wanted.clear();
    bool moved = false;
    const auto [first, last] = rows_.rowsIn(std::max(top, 0), bottom);
    for (std::size_t i = first; i < last; ++i) {
      const BrowseRow& row = rows_.rows()[i];
      const QString key = keyOf(row);
      wanted.insert(key);
      auto found = made_.find(key);
      if (found == made_.end()) found = made_.emplace(key, make(row)).first;
      QWidget* widget = found->second;
      if (row.kind == BrowseRow::Kind::card && run_ == BrowseRows::Run::cards) {
        const int height = widget->hasHeightForWidth() ? widget->heightForWidth(width()) : widget->sizeHint().height();
        heights_[shown_[row.first].id()] = height;
        if (rows_.setHeight(i, height)) moved = true;
      }
    }
    if (!moved) break;
    setFixedHeight(rows_.height());
  }
  for (auto it = made_.begin(); it != made_.end();) {
    if (wanted.count(it->first)) {
      ++it;
      continue;
    }
    it->second->hide();
    it->second->deleteLater();
    it = made_.erase(it);
  }
  const auto [first, last] = rows_.rowsIn(std::max(top, 0), bottom);
  for (std::size_t i = first; i < last; ++i) {
    const BrowseRow& row = rows_.rows()[i];
    QWidget* widget = made_.at(keyOf(row));
    const int gap = row.kind == BrowseRow::Kind::card ? BrowseRows::kCardGap : 0;
    const int below = row.kind == BrowseRow::Kind::grid ? GridMetrics::kGap : gap;
    widget->setGeometry(0, row.top, width(), row.height - below);
    widget->show();
  }
  // The pinned day bar, pushed up by the next group's bar.
  const int viewTop = scroller_ ? scroller_->verticalScrollBar()->value() - offsetInContent() : 0;
  const std::optional<std::size_t> bar = rows_.pinnedBar(viewTop);
  if (bar) {
    const BrowseRow& row = rows_.rows()[*bar];
    int y = viewTop;
    const auto [at, end] = rows_.rowsIn(viewTop, viewTop + 2 * row.height);
    for (std::size_t i = at; i < end; ++i) {
      const BrowseRow& next = rows_.rows()[i];
      if (next.group != row.group && next.top < y + row.height) y = next.top - row.height;
    }
    pinned_->setText(row.text);
    pinned_->setGeometry(0, y, width(), row.height);
    pinned_->show();
    pinned_->raise();
  } else {
    pinned_->hide();
  }
  filling_ = false;
}

}  // namespace kelvo
