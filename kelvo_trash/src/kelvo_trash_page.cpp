/*
 * Gathers the rows of several trash sources into one list of day groups with picture tiles, and
 * lets rows be ticked, put back or erased. load() fills rows_, and rebuild() then makes the whole
 * body anew from rows_, ticked_ and busy_, so a change of state shows only after a rebuild(). The
 * tools go through press() to coroutines that copy the rows they act on and hand a job to run(),
 * which marks the view busy, reports a failure and loads again. load() and run() test stillShown()
 * after awaiting, before they touch the view again. KelvoTrashPage puts the view under a title
 * bar, and open() pushes that page.
 */
#include "kelvo_trash_page.h"

#include "text/plain_label.h"
#include "trash_confirm.h"
#include "trash_days.h"
#include "trash_picture_tile.h"
#include "trash_row_icon.h"

#include "ui/discard_widget.h"
#include "ui/job_failure.h"

#include "background.h"
#include "clock.h"
#include "controls/control.h"
#include "controls/tool_button.h"
#include "debug_log.h"
#include "look/tokens.h"
#include "messages/notification_bar.h"
#include "navigation/app_bar.h"
#include "navigator.h"
#include "still_shown.h"
#include "theme_controller.h"

#include <QEvent>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QProgressBar>
#include <QScrollArea>
#include <QScrollBar>
#include <QVBoxLayout>

#include <algorithm>

namespace kelvo {
namespace {

constexpr int kTileMost = 130;
constexpr int kGap = 4;
// Distance in viewport coordinates between press and release that counts as a pull.
constexpr int kPullDistance = 64;

QString quoted(const QString& name) { return QStringLiteral("\"") + name + QStringLiteral("\""); }

// The rows of one source, in row order.
std::vector<TrashRow> rowsOf(const std::vector<TrashRow>& rows, const TrashSource* source) {
  std::vector<TrashRow> mine;
  // Sources are told apart by pointer, and copy_if keeps the order of the rows.
  std::copy_if(rows.begin(), rows.end(), std::back_inserter(mine), [source](const TrashRow& row) { return row.source == source; });
  return mine;
}

// Square tiles of at most 130, 4 apart, as many to a line as fit.
class TileGrid final : public QWidget {
 public:
  explicit TileGrid(QWidget* parent) : QWidget(parent) { setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed); }
  // Only takes the tile in; its place is set by resizeEvent(), so tiles are added before the grid
  // is laid out.
  void add(QWidget* tile) {
    tile->setParent(this);
    tiles_.push_back(tile);
  }
  bool hasHeightForWidth() const override { return true; }
  int heightForWidth(int width) const override {
    const auto [columns, side] = shape(width);
    // Rounds up, so a part-filled last line counts: 5 tiles in 4 columns give (5 + 3) / 4 = 2
    // lines, and with a side of 122 a height of 2 * 122 + 4 = 248.
    const int lines = (int(tiles_.size()) + columns - 1) / columns;
    return lines == 0 ? 0 : lines * side + (lines - 1) * kGap;
  }
  QSize sizeHint() const override { return {kTileMost, heightForWidth(std::max(width(), kTileMost))}; }

 protected:
  void resizeEvent(QResizeEvent*) override {
    const auto [columns, side] = shape(width());
    for (std::size_t i = 0; i < tiles_.size(); ++i) {
      const int column = int(i) % columns;
      const int line = int(i) / columns;
      tiles_[i]->setGeometry(column * (side + kGap), line * (side + kGap), side, side);
    }
    // The grid sits in a column layout inside a scroll area, so it claims the height its real
    // width needs. That height follows from the width alone, so a further resize at the same width
    // sets the same minimum.
    setMinimumHeight(heightForWidth(width()));
  }

 private:
  // Picks the columns first, then shares the width among them, so tiles shrink to fill the line.
  // Width 500 gives (500 + 4 + 129) / 134 = 4 columns and a side of (500 - 12) / 4 = 122. Both
  // results are at least 1, which keeps the divisions by columns valid at width 0.
  std::pair<int, int> shape(int width) const {
    const int columns = std::max(1, (width + kGap + kTileMost - 1) / (kTileMost + kGap));
    const int side = std::max(1, (width - (columns - 1) * kGap) / columns);
    return {columns, side};
  }
  std::vector<QWidget*> tiles_;
};

}  // namespace

KelvoTrashView::KelvoTrashView(std::vector<TrashSource*> sources, QString caption, TrashPicture picture,
                               TrashPreview preview, QWidget* parent)
    : QWidget(parent), sources_(std::move(sources)), caption_(std::move(caption)), picture_(std::move(picture)),
      preview_(std::move(preview)) {
  column_ = new QVBoxLayout(this);
  column_->setContentsMargins(0, 0, 0, 0);
  column_->setSpacing(0);
  // The view is the context object, so Qt drops the connection when the view is destroyed. The
  // sources are held as plain pointers and are not deleted here; they have to outlive the view.
  for (TrashSource* source : sources_) connect(source, &TrashSource::changed, this, [this] { sourceChanged(); });
  // rows_ is still unset here, so this shows the spinner until the first load() has finished a
  // pass.
  rebuild();
  startLogged(load(), "trash");
}

// Reads the sources one after the other and replaces rows_ only when a pass is complete, so the
// old list stays visible meanwhile. A call during a running load sets again_ and returns at once,
// without waiting for the extra pass; several such calls in one pass still cause just one more.
QCoro::Task<void> KelvoTrashView::load() {
  if (loading_) {
    again_ = true;
    co_return;
  }
  loading_ = true;
  auto shown = stillShown(this);
  // A copy in the coroutine's frame, so the loop over it does not depend on the view while a
  // source is awaited.
  const std::vector<TrashSource*> sources = sources_;
  try {
    do {
      again_ = false;
      std::vector<TrashRow> all;
      for (TrashSource* source : sources) {
        try {
          auto listing = source->rows();
          std::vector<TrashRow> rows = co_await std::move(listing);
          all.insert(all.end(), rows.begin(), rows.end());
        } catch (const std::exception& error) {
          // A source that fails is logged and adds no rows in this pass; the others are still
          // listed.
          debugLog("trash", error);
        }
        // Stands after the catch so that it covers a failed await too. If the view is gone, not
        // even loading_ may be written.
        if (!shown) co_return;
      }
      // Newest first. The sort is stable, so rows with equal times stay in the order of their
      // sources.
      std::stable_sort(all.begin(), all.end(), [](const TrashRow& a, const TrashRow& b) { return a.at > b.at; });
      rows_ = std::move(all);
      rebuild();
    } while (again_);
  } catch (...) {
    // Without this reset, later calls would take a load to be running and never start one.
    if (shown) loading_ = false;
    throw;
  }
  loading_ = false;
}

void KelvoTrashView::sourceChanged() {
  if (busy_) return;  // the operation reloads when it ends
  startLogged(load(), "trash");
}

void KelvoTrashView::pullToReload() { startLogged(load(), "trash"); }

bool KelvoTrashView::allTicked() const {
  // all_of is true for an empty range, so an empty trash is ruled out first; otherwise its tool
  // would read "Untick all".
  if (!rows_ || rows_->empty()) return false;
  return std::all_of(rows_->begin(), rows_->end(), [this](const TrashRow& row) { return ticked_.count(row.key); });
}

std::vector<TrashRow> KelvoTrashView::tickedRows() const {
  std::vector<TrashRow> rows;
  if (rows_)
    for (const TrashRow& row : *rows_)
      if (ticked_.count(row.key)) rows.push_back(row);
  return rows;
}

// Finds a button by its current label, so the first tool answers to "Tick all" or "Untick all"
// depending on the ticks. Gives null before the first load has finished, and a result is good only
// until the next rebuild(), which replaces the buttons.
KelvoToolButton* KelvoTrashView::tool(const QString& label) const {
  for (KelvoToolButton* button : tools_)
    if (button->accessibleName() == label) return button;
  return nullptr;
}

QScrollArea* KelvoTrashView::listArea() const { return list_; }

void KelvoTrashView::tick(const TrashRow& row) {
  // erase() returns how many keys it removed; 0 means the row was not ticked, so it is ticked now.
  if (!ticked_.erase(row.key)) ticked_.insert(row.key);
  rebuild();
}

// Starts the work of a tool and returns without waiting for it. With some rows ticked, tickAll
// ticks the rest; it clears the ticks only when all rows have one.
void KelvoTrashView::press(Tool tool) {
  switch (tool) {
    case Tool::tickAll:
      if (allTicked()) {
        ticked_.clear();
      } else if (rows_) {
        for (const TrashRow& row : *rows_) ticked_.insert(row.key);
      }
      rebuild();
      return;
    case Tool::putBack: startLogged(putBackTicked(), "trash"); return;
    case Tool::deleteForever: startLogged(deleteTicked(), "trash"); return;
    case Tool::empty: startLogged(emptyTrash(), "trash"); return;
    case Tool::refresh: startLogged(load(), "trash"); return;
  }
}

// Hands each source its own rows, one source after the other. If a source throws, the later ones
// are not asked, and the exception reaches run() through the job.
QCoro::Task<void> KelvoTrashView::erase(std::vector<TrashRow> rows) {
  for (TrashSource* source : sources_) {
    std::vector<TrashRow> mine = rowsOf(rows, source);
    if (mine.empty()) continue;
    auto erasing = source->eraseRows(std::move(mine));
    co_await std::move(erasing);
  }
}

QCoro::Task<TrashPutBack> KelvoTrashView::restore(std::vector<TrashRow> rows) {
  TrashPutBack total;
  for (TrashSource* source : sources_) {
    std::vector<TrashRow> mine = rowsOf(rows, source);
    if (mine.empty()) continue;
    auto restoring = source->restoreRows(std::move(mine));
    const TrashPutBack restored = co_await std::move(restoring);
    // The view reports one result, so the counts and places of the sources are added up.
    total.count += restored.count;
    total.placed += restored.placed;
  }
  co_return total;
}

// Wraps a job that changes the trash. While busy_ is set, rebuild() disables the tools that start
// an operation or a refresh, and sourceChanged() ignores signals from the sources.
QCoro::Task<void> KelvoTrashView::run(std::function<QCoro::Task<void>()> job) {
  busy_ = true;
  rebuild();
  auto shown = stillShown(this);
  auto running = failureOf(std::move(job));
  const std::optional<QString> failure = co_await std::move(running);
  if (!shown) co_return;
  // Cleared before the rebuild so that the tools come back, and before the load so that signals
  // from the sources count again.
  busy_ = false;
  rebuild();
  if (failure) NotificationBar::show(this, QStringLiteral("Could not do that: ") + *failure);
  // Runs after a failure too, since some sources may already have changed their rows before
  // another one failed.
  auto loading = load();
  co_await std::move(loading);
}

QCoro::Task<void> KelvoTrashView::putBackJob(std::vector<TrashRow> rows) {
  auto shown = stillShown(this);
  auto restoring = restore(std::move(rows));
  // If this throws, the message below is skipped and run() shows the failure instead.
  const TrashPutBack restored = co_await std::move(restoring);
  if (!shown) co_return;
  const int n = restored.count;
  QString text = QStringLiteral("Put back %1 %2.").arg(n).arg(QLatin1String(n == 1 ? "item" : "items"));
  if (const QString where = restored.whereWords(); !where.isEmpty()) text += QLatin1Char(' ') + where;
  NotificationBar::show(this, text);
}

QCoro::Task<void> KelvoTrashView::putBackTicked() {
  // A copy taken now, so ticks changed while the job runs do not alter what is put back.
  const std::vector<TrashRow> rows = tickedRows();
  auto running = run([this, rows] { return putBackJob(rows); });
  co_await std::move(running);
}

QCoro::Task<void> KelvoTrashView::deleteTicked() {
  // Taken before the question, so exactly the rows it names or counts are erased, even if ticks or
  // rows change while the dialog is open.
  const std::vector<TrashRow> rows = tickedRows();
  if (rows.empty()) co_return;
  const QString what = rows.size() == 1 ? quoted(rows.front().name) : QStringLiteral("%1 items").arg(rows.size());
  auto shown = stillShown(this);
  auto asking = confirmTrashErase(this, what);
  const bool sure = co_await std::move(asking);
  if (!shown || !sure) co_return;
  auto running = run([this, rows] { return erase(rows); });
  co_await std::move(running);
}

QCoro::Task<void> KelvoTrashView::emptyTrash() {
  auto shown = stillShown(this);
  auto asking = confirmTrashErase(this, QStringLiteral("everything in the Trash"));
  const bool sure = co_await std::move(asking);
  if (!shown || !sure || !rows_) co_return;
  // Unlike deleteTicked(), this reads the rows after the answer, so rows that a reload brought in
  // during the question are included.
  const std::vector<TrashRow> rows = *rows_;
  auto running = run([this, rows] { return erase(rows); });
  co_await std::move(running);
}

// Until the first load has set rows_, shows one spinner, however often it is called. After that it
// discards the old body and builds a new one, so pointers into the body (tools_, list_,
// tickedLabel_, progress_) are renewed on each call.
void KelvoTrashView::rebuild() {
  if (!rows_) {
    if (!spinner_) {
      auto* spinner = new QProgressBar(this);
      spinner->setRange(0, 0);
      spinner->setTextVisible(false);
      spinner->setFixedSize(48, 6);
      spinner->setAccessibleName(QStringLiteral("Loading"));
      spinner_ = spinner;
      column_->addWidget(spinner_, 1, Qt::AlignCenter);
    }
    return;
  }
  discardWidget(spinner_);
  spinner_ = nullptr;

  // Ticks of rows that left the trash are dropped.
  std::set<QString> keys;
  for (const TrashRow& row : *rows_) keys.insert(row.key);
  std::erase_if(ticked_, [&](const QString& key) { return !keys.count(key); });

  const bool any = !rows_->empty();
  // Counted after the ticks of vanished rows are gone, or the label and the enabled tools would
  // still reckon with them.
  const std::size_t tickedCount = ticked_.size();
  const bool all = allTicked();
  int scrolled = 0;
  // Read before body_ is discarded, because list_ lies inside it.
  if (list_) scrolled = list_->verticalScrollBar()->value();
  discardWidget(body_);
  tools_.clear();

  body_ = new QWidget(this);
  auto* column = new QVBoxLayout(body_);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(0);

  auto* caption = plainLabel(caption_, body_);
  caption->setObjectName(QStringLiteral("caption"));
  caption->setWordWrap(true);
  caption->setContentsMargins(16, 12, 16, 8);
  styleLabel(caption, KelvoText::captionOf(this), &ColorScheme::onSurfaceVariant);
  column->addWidget(caption);

  auto* toolArea = new QScrollArea(body_);
  toolArea->setFrameShape(QFrame::NoFrame);
  toolArea->setWidgetResizable(true);
  toolArea->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  toolArea->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
  auto* toolRow = new QWidget(toolArea);
  auto* tools = new QHBoxLayout(toolRow);
  tools->setContentsMargins(8, 0, 8, 0);
  tools->setSpacing(4);
  auto addTool = [&](const QString& icon, const QString& label, bool enabled, Tool which) {
    std::function<void()> action;
    // A tool that is not enabled keeps an empty action, so it never reaches press().
    if (enabled) action = [this, which] { press(which); };
    auto* button = new KelvoToolButton(icon, label, action, toolRow);
    button->setAccessibleName(label);
    tools->addWidget(button);
    tools_.push_back(button);
  };
  // Ticking does not depend on busy_: a running job works on its own copy of the rows.
  addTool(all ? QStringLiteral("check_box") : QStringLiteral("check_box_outline_blank"),
          all ? QStringLiteral("Untick all") : QStringLiteral("Tick all"), any, Tool::tickAll);
  addTool(QStringLiteral("restore_from_trash"), QStringLiteral("Put back"), tickedCount > 0 && !busy_, Tool::putBack);
  addTool(QStringLiteral("delete_forever"), QStringLiteral("Delete forever"), tickedCount > 0 && !busy_,
          Tool::deleteForever);
  addTool(QStringLiteral("delete_sweep"), QStringLiteral("Empty Trash"), any && !busy_, Tool::empty);
  addTool(QStringLiteral("refresh"), QStringLiteral("Refresh"), !busy_, Tool::refresh);
  tools->addStretch(1);
  toolArea->setWidget(toolRow);
  toolArea->setFixedHeight(toolRow->sizeHint().height() + 8);
  column->addWidget(toolArea);

  tickedLabel_ = nullptr;
  if (tickedCount > 0) {
    tickedLabel_ = plainLabel(QStringLiteral("%1 ticked").arg(tickedCount), body_);
    tickedLabel_->setObjectName(QStringLiteral("ticked"));
    tickedLabel_->setContentsMargins(16, 4, 16, 4);
    styleLabel(tickedLabel_, KelvoText::label(this), &ColorScheme::primary);
    column->addWidget(tickedLabel_);
  }
  progress_ = nullptr;
  if (busy_) {
    progress_ = new QProgressBar(body_);
    progress_->setRange(0, 0);
    progress_->setTextVisible(false);
    progress_->setFixedHeight(4);
    column->addWidget(progress_);
  }
  auto* divider = new QFrame(body_);
  divider->setFrameShape(QFrame::HLine);
  divider->setFixedHeight(1);
  column->addWidget(divider);

  list_ = new QScrollArea(body_);
  list_->setObjectName(QStringLiteral("trashList"));
  list_->setFrameShape(QFrame::NoFrame);
  list_->setWidgetResizable(true);
  // The scroll area takes ownership of the content, which grid() makes without a parent.
  list_->setWidget(grid(*rows_));
  // The viewport is new after each rebuild, so the filter for the pull has to be installed again.
  list_->viewport()->installEventFilter(this);
  column->addWidget(list_, 1);
  column_->addWidget(body_);
  body_->show();
  // A scroll bar clamps the value to its range, so this comes after the new content is in place. A
  // position past the end of a shorter list is cut to that end.
  list_->verticalScrollBar()->setValue(scrolled);
}

QWidget* KelvoTrashView::grid(const std::vector<TrashRow>& rows) {
  auto* content = new QWidget;
  auto* column = new QVBoxLayout(content);
  column->setContentsMargins(12, 8, 12, 16);  // a gap of 16 ends the list
  column->setSpacing(8);
  if (rows.empty()) {
    auto* empty = plainLabel(QStringLiteral("The Trash is empty."), content);
    empty->setObjectName(QStringLiteral("empty"));
    empty->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    empty->setContentsMargins(0, 24, 0, 0);
    column->addWidget(empty);
    column->addStretch(1);
    return content;
  }
  // Read once, so all headers of one build agree on what today is, even around midnight.
  const QDate today = Clock::now().date();
  for (const TrashDayGroup& group : trashDayGroups(rows)) {
    auto* header = plainLabel(
        trashDayWords(group.day, today) + QStringLiteral(" · ") + QString::number(group.rows.size()), content);
    header->setObjectName(QStringLiteral("dayHeader"));
    styleLabel(header, themeOf(this).text.titleSmall, &ColorScheme::onSurface);
    column->addWidget(header);
    auto* tiles = new TileGrid(content);
    for (const TrashRow& row : group.rows) tiles->add(tile(row));
    column->addWidget(tiles);
  }
  // The content is stretched to the height of the list; this takes up the spare room so the groups
  // stay at the top.
  column->addStretch(1);
  return content;
}

QWidget* KelvoTrashView::tile(const TrashRow& row) {
  // Both a missing picture function and one that returns null end in a blank widget, so the tile
  // has a picture in either case.
  QWidget* picture = picture_ ? picture_(this, row) : nullptr;
  if (!picture) picture = new QWidget;
  const QString key = row.key;
  // The callbacks hold copies of the row, because a reload replaces the vector that `row` refers
  // to.
  auto toggle = [this, row] { tick(row); };
  // While any row is ticked, a tap ticks or unticks; with no ticks it opens the preview, if there
  // is one.
  auto tap = [this, row] {
    if (!ticked_.empty()) {
      tick(row);
      return;
    }
    if (preview_) startLogged(preview_(this, row, TrashPreviewActions::of(this, row)), "trash");
  };
  return new TrashPictureTile(row, picture, ticked_.count(key) > 0, toggle, tap, toggle);
}

bool KelvoTrashView::eventFilter(QObject* watched, QEvent* event) {
  // Pulling the list down from its top reloads, however short the list.
  if (list_ && watched == list_->viewport()) {
    if (event->type() == QEvent::MouseButtonPress) {
      // A pull counts only if the press came with the list at its top; -1 marks any other press.
      // Pressed at 20 and released at 90, it is a pull of 70, which reaches 64 and reloads;
      // released at 80, its 60 does nothing.
      pullFrom_ = list_->verticalScrollBar()->value() == 0 ? int(static_cast<QMouseEvent*>(event)->position().y()) : -1;
    } else if (event->type() == QEvent::MouseButtonRelease && pullFrom_ >= 0) {
      const int pulled = int(static_cast<QMouseEvent*>(event)->position().y()) - pullFrom_;
      pullFrom_ = -1;
      if (pulled >= kPullDistance) pullToReload();
    }
  }
  // The pull only watches: the event is passed to the base class and not consumed here.
  return QWidget::eventFilter(watched, event);
}

KelvoTrashPage::KelvoTrashPage(std::vector<TrashSource*> sources, QString caption, TrashPicture picture,
                               TrashPreview preview, QWidget* parent)
    : QWidget(parent) {
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(0);
  column->addWidget(new KelvoAppBar({.title = QStringLiteral("Trash")}, this));
  view_ = new KelvoTrashView(std::move(sources), std::move(caption), std::move(picture), std::move(preview), this);
  column->addWidget(view_, 1);
}

QCoro::Task<void> KelvoTrashPage::open(QWidget* context, QString caption, std::vector<TrashSource*> sources,
                                       TrashPicture picture, TrashPreview preview) {
  Navigator* navigator = Navigator::of(context);
  // Without a navigator there is nowhere to push, so the task ends at once and no page is made.
  if (!navigator) co_return;
  if (!picture) picture = trashRowPicture;
  // The factory holds its own copies and copies them again into the page. For the sources these
  // are only pointers, so the sources must live as long as the page.
  auto route = std::make_unique<PageRoute>([caption, sources, picture, preview] {
    return new KelvoTrashPage(sources, caption, picture, preview);
  });
  auto pushed = navigator->push(std::move(route));
  co_await std::move(pushed);
}

}  // namespace kelvo
