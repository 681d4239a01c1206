/*
 * Turns a list of entries into positioned child widgets, holding them only around the visible
 * stretch. A new list or a new width goes through layOut, which computes the rows, fixes this
 * widget's height and calls fill; scrolling and child size requests go straight to fill. There
 * each row's key is looked up in made_, missing widgets are built or taken from spares_, cards are
 * measured, and widgets no longer wanted are released before the rest are placed. keyOf, kindOfKey
 * and make share the key prefixes and row kinds, so these must change together.
 */
#include "ui/browse_list.h"

#include "controls/control.h"
#include "text/plain_label.h"
#include "theme_controller.h"

#include <QLabel>
#include <QResizeEvent>
#include <QScrollBar>

#include <cmath>
#include <set>

namespace kelvo {
namespace {

// Kept aside per kind, at most: more than a quick scroll moves in one frame.
constexpr std::size_t kSpares = 8;

// A grid row: its cells side by side, in entry order.
class GridStrip final : public QWidget {
 public:
  explicit GridStrip(QWidget* parent) : QWidget(parent) {}
  std::vector<QWidget*> cells;
};

// Hides at once because deleteLater only destroys the widget when control is back in the event
// loop; until then it would still be drawn.
void dispose(QWidget* widget) {
  widget->hide();
  widget->deleteLater();
}

// Reads back the prefixes keyOf writes; "tile:" and "card:" both fall through to card. A prefix
// that no longer matched would send a widget to the wrong pool, and make casts a spare by its
// pool.
BrowseRow::Kind kindOfKey(const QString& key) {
  if (key.startsWith(QLatin1String("heading:"))) return BrowseRow::Kind::heading;
  if (key.startsWith(QLatin1String("day:"))) return BrowseRow::Kind::dayBar;
  if (key.startsWith(QLatin1String("grid:"))) return BrowseRow::Kind::grid;
  return BrowseRow::Kind::card;
}

}  // namespace

BrowseList::BrowseList(QScrollArea* scroller, Maker makeCell, Maker makeCard, Repointer repointCell, QWidget* parent)
    : QWidget(parent), scroller_(scroller), makeCell_(std::move(makeCell)), makeCard_(std::move(makeCard)),
      repointCell_(std::move(repointCell)) {
  setObjectName(QStringLiteral("BrowseList"));
  pinned_ = label(QString(), false, this);
  pinned_->setObjectName(QStringLiteral("PinnedDayBar"));
  pinned_->hide();
  if (scroller_) {
    connect(scroller_->verticalScrollBar(), &QScrollBar::valueChanged, this, &BrowseList::fill);
    // A change of the view's or content's height can shift the range while the scroll value stays
    // the same, so the value signal alone is not enough.
    connect(scroller_->verticalScrollBar(), &QScrollBar::rangeChanged, this, &BrowseList::fill);
  }
}

QSize BrowseList::sizeHint() const { return {GridMetrics::kMaxCell, rows_.height()}; }

// The fields are set before layOut because the keys and rows it leads to are worked out from them.
// heights_ is left alone, so cards already measured start at their real height.
void BrowseList::setEntries(std::vector<CameraEntry> shown, bool dayGrouped, BrowseRows::Run run) {
  shown_ = std::move(shown);
  dayGrouped_ = dayGrouped;
  run_ = run;
  layOut();
}

bool BrowseList::event(QEvent* event) {
  // A row's widget asks for another size: measured again, the rows below
  // move, and the card is given its new height rather than stretched or cut.
  if (event->type() == QEvent::LayoutRequest) fill();
  return QWidget::event(event);
}

void BrowseList::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  // The width decides the columns and cell size, so only a new width needs new rows. Height
  // changes also come from this class's own setFixedHeight, and for those filling is enough.
  if (event->size().width() != event->oldSize().width()) layOut();
  else fill();
}

// Disposes of the widgets instead of releasing them, and empties the spares too, since a reused
// strip or label would bring its old look back.
void BrowseList::remake() {
  for (auto& [key, widget] : made_) dispose(widget);
  made_.clear();
  dropSpares(0);
  fill();
}

void BrowseList::release(QWidget* widget, BrowseRow::Kind kind) {
  widget->hide();
  if (kind == BrowseRow::Kind::card) {
    widget->deleteLater();
    return;
  }
  spares_[kind].push_back(widget);
}

// Spares are added and taken at the back, so the front holds the ones unused longest. With ten
// kept and `keep` at 8, the first two go.
void BrowseList::dropSpares(std::size_t keep) {
  for (auto& [kind, spares] : spares_) {
    while (spares.size() > keep) {
      dispose(spares.front());
      spares.erase(spares.begin());
    }
  }
}

void BrowseList::layOut() {
  rows_ = BrowseRows::layOut(shown_, dayGrouped_, run_, width(), heights_);
  setFixedHeight(rows_.height());
  fill();
  emit laidOut();
}

// Gives 0 when the scroll area is gone or has no content. Otherwise this list must be a descendant
// of the content widget, as mapTo requires.
int BrowseList::offsetInContent() const {
  if (!scroller_ || !scroller_->widget()) return 0;
  return mapTo(scroller_->widget(), QPoint(0, 0)).y();
}

// The key is a row's identity between fills: the same key keeps the widget, a different one has it
// made or refilled. The width is part of a grid key so that a resize sends the strip through
// fillStrip for its new cell size.
QString BrowseList::keyOf(const BrowseRow& row) const {
  switch (row.kind) {
    case BrowseRow::Kind::heading: return QStringLiteral("heading:") + row.text;
    case BrowseRow::Kind::dayBar: return QStringLiteral("day:") + row.text;
    case BrowseRow::Kind::grid: {
      // By the id and the path of each entry: a replaced item shows its new file.
      QString key = QStringLiteral("grid:%1:%2").arg(row.count).arg(width());
      for (std::size_t i = row.first; i < row.first + row.count; ++i)
        key += QLatin1Char(':') + shown_[i].id() + QLatin1Char('|') + shown_[i].item().path();
      return key;
    }
    case BrowseRow::Kind::card:
      if (run_ == BrowseRows::Run::tiles)
        return QStringLiteral("tile:%1:%2").arg(shown_[row.first].id(), shown_[row.first].item().path());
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
  styleLabel(label, style, &ColorScheme::onSurface);
  // A day bar's look is also used for the pinned bar, which lies over the rows and needs a filled
  // background to cover them.
  if (!heading) {
    fillBackground(label, &ColorScheme::surface);
  }
  label->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
  return label;
}

// Takes the spare set aside last, if there is one. Cards find none, because release deletes them,
// so they come from the makers each time.
QWidget* BrowseList::make(const BrowseRow& row) {
  std::vector<QWidget*>& spares = spares_[row.kind];
  QWidget* spare = nullptr;
  if (!spares.empty()) {
    spare = spares.back();
    spares.pop_back();
  }
  switch (row.kind) {
    case BrowseRow::Kind::heading:
    case BrowseRow::Kind::dayBar:
      if (auto* kept = static_cast<QLabel*>(spare)) {
        kept->setText(row.text);
        return kept;
      }
      return label(row.text, row.kind == BrowseRow::Kind::heading, this);
    case BrowseRow::Kind::grid: {
      QWidget* strip = spare ? spare : new GridStrip(this);
      fillStrip(strip, row);
      return strip;
    }
    case BrowseRow::Kind::card:
      return run_ == BrowseRows::Run::tiles ? makeCell_(shown_[row.first], this) : makeCard_(shown_[row.first], this);
  }
  return nullptr;
}

// The widget must be a GridStrip. Cells are reused by position: a strip of five given a row of
// three repoints the first three, or replaces those that cannot be repointed, and disposes of the
// last two.
void BrowseList::fillStrip(QWidget* widget, const BrowseRow& row) {
  auto* strip = static_cast<GridStrip*>(widget);
  std::vector<QWidget*>& cells = strip->cells;
  const GridMetrics grid = GridMetrics::forWidth(width());
  for (std::size_t i = 0; i < row.count; ++i) {
    const CameraEntry& entry = shown_[row.first + i];
    if (i == cells.size()) {
      cells.push_back(makeCell_(entry, strip));
    } else if (!repointCell_ || !repointCell_(cells[i], entry)) {
      dispose(cells[i]);
      cells[i] = makeCell_(entry, strip);
    }
    // Each position is rounded from the exact product, so rounding errors do not add up. At width
    // 401 the cells are 97.25 wide and start at 0, 101, 203 and 304.
    const int x = int(std::lround(double(i) * (grid.cell + GridMetrics::kGap)));
    cells[i]->setGeometry(x, 0, int(std::lround(grid.cell)), int(std::lround(grid.cell)));
  }
  while (cells.size() > row.count) {
    dispose(cells.back());
    cells.pop_back();
  }
}

void BrowseList::fill() {
  // Fixing the height below can lead back here through resizeEvent or the scroll bar's signals;
  // the inner call returns and the outer one finishes the work.
  if (filling_) return;
  filling_ = true;
  int top = 0, bottom = rows_.height();
  if (scroller_) {
    const int view = scroller_->viewport()->height();
    // Converts the scroll value to the list's own coordinates, then widens by one view each way.
    // With value 1000, offset 200 and a view of 600, the view is 800 to 1400 and the range 200 to
    // 2000.
    top = scroller_->verticalScrollBar()->value() - offsetInContent();
    bottom = top + view;
    top -= view;
    bottom += view;
  }
  // Measure until the heights settle: a measured card moves what follows.
  std::set<QString> wanted;
  // A card guessed at 420 but measured at 300 pulls the rows below up by 120, which can bring
  // further rows into range. Each pass therefore collects the wanted keys again, and four passes
  // are the limit.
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
        // Stored by entry id so that the next layOut starts from the measured height instead of
        // the guess.
        heights_[shown_[row.first].id()] = height;
        if (rows_.setHeight(i, height)) moved = true;
      }
    }
    if (!moved) break;
    setFixedHeight(rows_.height());
  }
  // Runs after measuring, so rows wanted in an early pass but pushed out of range by a later one
  // are released as well.
  for (auto it = made_.begin(); it != made_.end();) {
    if (wanted.count(it->first)) {
      ++it;
      continue;
    }
    release(it->second, kindOfKey(it->first));
    it = made_.erase(it);
  }
  dropSpares(kSpares);
  const auto [first, last] = rows_.rowsIn(std::max(top, 0), bottom);
  for (std::size_t i = first; i < last; ++i) {
    const BrowseRow& row = rows_.rows()[i];
    QWidget* widget = made_.at(keyOf(row));
    // A row's height includes the space below it, which the widget must leave free: a card
    // measured at 300 has a row of 312 and a widget of 300.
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
    // The next group's first row, heading or bar, pushes the pinned bar up. With the view at 1000,
    // a bar 36 tall and that row at 1020, the bar moves to 984.
    const auto [at, end] = rows_.rowsIn(viewTop, viewTop + 2 * row.height);
    for (std::size_t i = at; i < end; ++i) {
      const BrowseRow& next = rows_.rows()[i];
      if (next.group != row.group && next.top < y + row.height) y = next.top - row.height;
    }
    pinned_->setText(row.text);
    pinned_->setGeometry(0, y, width(), row.height);
    pinned_->show();
    // Row widgets created after the pinned bar are stacked above it, so it is raised on each fill.
    pinned_->raise();
  } else {
    pinned_->hide();
  }
  filling_ = false;
}

}  // namespace kelvo
