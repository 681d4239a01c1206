/*
 * Lists the kept bursts and shows one of three stacked widgets: a busy dot, a message or the grid.
 * Each listing runs as a coroutine that ends in showEntries() or showFailure(), and a deletion
 * ends by listing again. The coroutines are static and hold a guarded pointer, because the page
 * can be closed while they wait; they check it after each wait before they use the page.
 */
#include "ui/burst_archives_page.h"

#include "text/plain_label.h"
#include "ui/burst_tile.h"
#include "ui/burst_viewer.h"
#include "ui/tile_grid.h"

#include "background.h"
#include "controls/busy_dot.h"
#include "debug_log.h"
#include "dialogs/dialogs.h"
#include "messages/notification_bar.h"
#include "navigation/app_bar.h"
#include "navigator.h"
#include "route.h"
#include "still_shown.h"
#include "text_style.h"
#include "theme_controller.h"

#include <QLabel>
#include <QScrollArea>
#include <QStackedLayout>
#include <QVBoxLayout>

namespace kelvo {
namespace {

constexpr const char* kArea = "bursts";

}  // namespace

// The count leaves out the burst's photo, so 9 shots give a badge of 10.
QString burstBadgeText(int count) { return QStringLiteral("%1 shots").arg(count + 1); }

// The count goes in as it is, since the message names the cover separately.
QString burstDeleteMessage(int count) {
  return QStringLiteral("Its %1 shots and its cover go. Photos you saved from it stay in your camera folder.")
      .arg(count);
}

BurstArchivesPage::BurstArchivesPage(QWidget* parent) : QWidget(parent) {
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(0);
  layout->addWidget(new KelvoAppBar({.title = QStringLiteral("Photo bursts")}));

  auto* body = new QWidget;
  stack_ = new QStackedLayout(body);
  const ThemeData& theme = themeOf(this);

  busy_ = new QWidget;
  auto* busyLayout = new QVBoxLayout(busy_);
  busyLayout->addWidget(new KelvoBusyDot(36, &ColorScheme::primary), 0, Qt::AlignCenter);
  stack_->addWidget(busy_);

  text_ = plainLabel();
  text_->setWordWrap(true);
  text_->setAlignment(Qt::AlignCenter);
  text_->setContentsMargins(24, 24, 24, 24);
  styleLabel(text_, theme.text.bodyLarge, &ColorScheme::onSurfaceVariant);
  stack_->addWidget(text_);

  scroll_ = new QScrollArea;
  scroll_->setWidgetResizable(true);
  scroll_->setFrameShape(QFrame::NoFrame);
  grid_ = new TileGrid(200, 10, 12);
  scroll_->setWidget(grid_);
  stack_->addWidget(scroll_);

  layout->addWidget(body, 1);
  stack_->setCurrentWidget(busy_);
  // Comes last because the listing's result is written to the grid, the text and the stack made
  // above.
  reload();
}

// Empty while the busy dot shows as well, since only the text widget counts as a message.
QString BurstArchivesPage::message() const { return stack_->currentWidget() == text_ ? text_->text() : QString(); }

void BurstArchivesPage::reload() { startLogged(runList(stillShown(this)), kArea); }

QCoro::Task<void> BurstArchivesPage::runList(QPointer<BurstArchivesPage> page) {
  // Stays empty when the listing throws, which tells a failure from a listing that worked and
  // found no bursts.
  std::optional<std::vector<BurstArchiveEntry>> listed;
  try {
    auto listing = BurstArchive::list();
    listed = co_await std::move(listing);
  } catch (const std::exception& error) {
    debugLog(kArea, error.what());
  }
  if (!page) co_return;
  if (listed) {
    page->showEntries(std::move(*listed));
  } else {
    page->showFailure();
  }
}

// Replaces the whole grid. An empty list is still stored, so a later failure keeps the message
// that there are no bursts instead of replacing it.
void BurstArchivesPage::showEntries(std::vector<BurstArchiveEntry> entries) {
  entries_ = std::move(entries);
  std::vector<QWidget*> tiles;
  for (const BurstArchiveEntry& entry : *entries_) {
    // Each callback holds its own copy of the entry, because the next listing replaces entries_
    // while a viewer or a question may still need it.
    tiles.push_back(new BurstTile(
        entry, [this, entry] { openViewer(entry); }, [this, entry] { askDelete(entry); }));
  }
  // Copied before the vector is moved into the grid, so that tiles() keeps the same pointers in
  // list order.
  tiles_ = tiles;
  grid_->setTiles(std::move(tiles));
  if (entries_->empty()) {
    text_->setText(QStringLiteral(
        "No bursts kept yet. Take a Photo Burst and keep the rest in an archive, and it shows here."));
    stack_->setCurrentWidget(text_);
  } else {
    stack_->setCurrentWidget(scroll_);
  }
}

void BurstArchivesPage::showFailure() {
  // A listing that failed keeps what was shown; with nothing shown yet it
  // says why the grid is empty.
  if (entries_) return;
  text_->setText(QStringLiteral("The kept bursts could not be read. Go back and open this page again to retry."));
  stack_->setCurrentWidget(text_);
}

// The route's builder holds a copy of the entry, so the viewer does not depend on this page's
// list. Without a navigator nothing opens.
void BurstArchivesPage::openViewer(const BurstArchiveEntry& entry) {
  Navigator* navigator = Navigator::of(this);
  if (!navigator) return;
  (void)navigator->push(std::make_unique<PageRoute>([entry] { return new BurstViewer(entry); }));
}

void BurstArchivesPage::askDelete(const BurstArchiveEntry& entry) {
  startLogged(runDelete(stillShown(this), entry), kArea);
}

// Takes the entry by value, since the tile that asked may be replaced while the question is open.
// Nothing is removed unless the user confirms and the page still exists by then.
QCoro::Task<void> BurstArchivesPage::runDelete(QPointer<BurstArchivesPage> page, BurstArchiveEntry entry) {
  auto asking = kelvoConfirm(page, QStringLiteral("Delete this burst?"), burstDeleteMessage(entry.count()),
                             {.cancelLabel = QStringLiteral("Keep it"),
                              .confirmLabel = QStringLiteral("Delete"),
                              .destructive = true,
                              .icon = {}});
  const bool confirmed = co_await std::move(asking);
  if (!confirmed || !page) co_return;
  bool removed = true;
  try {
    auto removing = BurstArchive::remove(entry);
    co_await std::move(removing);
  } catch (const std::exception& error) {
    debugLog(kArea, error.what());
    // Remembered rather than acted on here, because the page must be checked again before the
    // notice is shown.
    removed = false;
  }
  if (!page) co_return;
  if (!removed) NotificationBar::show(page, QStringLiteral("This burst could not be deleted."));
  // Runs after a failed removal too, so the grid shows what the listing now finds.
  page->reload();
}

}  // namespace kelvo
