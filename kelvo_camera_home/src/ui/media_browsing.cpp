/*
 * Runs the search and browse card and the list of media that goes with it. Kinds, filters and
 * search results pick the entries out of the camera roll, and rebuild() turns them into rows,
 * chips, month marks and texts. Changes of the roll, the settings or the selection, as well as
 * setKind() and setFilters(), end in rebuild(), which makes it the one place that brings the
 * screen up to date. While search results are present they replace the sorted roll. The scroll
 * place is kept as a date and restored once, when a dated list first appears with the settings
 * loaded.
 */
#include "ui/media_browsing.h"

#include "ui/browse_list.h"
#include "ui/browse_lists.h"
#include "ui/filter_sheets.h"
#include "ui/search_box.h"
#include "ui/taken_card.h"
#include "ui/taken_items.h"
#include "ui/wrap_row.h"

#include "services/camera_roll.h"
#include "services/camera_settings.h"
#include "services/media_facts.h"
#include "services/photo_search/photo_search.h"
#include "services/places/media_places.h"
#include "services/video_editor_hooks.h"
#include "ui/camera_fold_card.h"

#include "background.h"
#include "cards/fold_card.h"
#include "cards/panel.h"
#include "clock.h"
#include "controls/chips.h"
#include "controls/control.h"
#include "controls/fast_scroller.h"
#include "debug_log.h"
#include "icon_button.h"
#include "messages/notification_bar.h"
#include "paint/neon_icon.h"
#include "preferences.h"
#include "still_shown.h"
#include "text/plain_label.h"
#include "theme_controller.h"
#include "window_lifecycle.h"

#include <QApplication>
#include <QDir>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QTimer>
#include <QVBoxLayout>

#include <algorithm>

namespace kelvo {
namespace {

QString counted(const QString& label, std::size_t n) {
  // A count of 3 turns "Dates" into "Dates (3)"; with 0 the label stays bare.
  return n > 0 ? QStringLiteral("%1 (%2)").arg(label).arg(n) : label;
}

// The view toggle: a gradient glyph in a round tap area.
class ViewToggle final : public TapArea {
 public:
  // Starts with the glyph of the full list; rebuild() sets the right one through setCompact().
  ViewToggle() {
    setObjectName(QStringLiteral("ViewToggle"));
    setFixedSize(40, 40);
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(8, 8, 8, 8);
    glyph_ = new NeonIcon(QStringLiteral("grid_view"), 24);
    layout->addWidget(glyph_);
  }
  void setCompact(bool compact) {
    // Glyph and tooltip name the view a tap leads to, not the one being shown.
    const QString icon = compact ? QStringLiteral("view_agenda") : QStringLiteral("grid_view");
    if (glyph_->icon() != icon) {
      // Deleting the glyph also takes it out of the layout, so the new one fills the same place.
      delete glyph_;
      glyph_ = new NeonIcon(icon, 24);
      layout()->addWidget(glyph_);
    }
    setToolTip(compact ? QStringLiteral("Full list") : QStringLiteral("Condensed view"));
  }

 private:
  NeonIcon* glyph_;
};

// Hands the keyboard from a row about to go to the row made in its place:
// to the control of the same name, else to the new row's first one. Left
// on a control that hides, the focus would move on to the next control of
// the page, and the page would scroll to show that one.
void handFocus(QWidget* from, QWidget* to) {
  QWidget* focused = QApplication::focusWidget();
  // Focus outside the old row is left alone, so a rebuild does not pull the keyboard away from,
  // say, the search box.
  if (focused == nullptr || (focused != from && !from->isAncestorOf(focused))) return;
  QWidget* taker = nullptr;
  if (!focused->objectName().isEmpty()) taker = to->findChild<QWidget*>(focused->objectName());
  // A match by name must also accept Tab focus. "SortChip" finds its successor this way, while
  // "ClearFilters" has none once the filters are cleared, and the first child that takes Tab focus
  // is used. If there is none, `to` itself is asked.
  if (taker == nullptr || !(taker->focusPolicy() & Qt::TabFocus)) {
    taker = to;
    for (QWidget* child : to->findChildren<QWidget*>()) {
      if (child->focusPolicy() & Qt::TabFocus) {
        taker = child;
        break;
      }
    }
  }
  taker->setFocus(Qt::OtherFocusReason);
}

}  // namespace

// `search` may be null; the photo search connections and its opening are then left out, and
// browsing by kind and filter still works.
MediaBrowsing::MediaBrowsing(TakenItems& taken, Preferences& store, QScrollArea* scroller, PhotoSearch* search)
    : QObject(scroller), taken_(taken), store_(store), scroller_(scroller), photoSearch_(search) {
  if (search != nullptr) searcher_ = serviceSearcher(search);
  content_ = cardContent();
  card_ = cameraFoldCard(QStringLiteral("photo_library"), QStringLiteral("Search / Browse Media"),
                         KelvoFolds::isOpen(kFoldId), nullptr, content_);
  card_->setObjectName(QStringLiteral("BrowseCard"));
  card_->setOnToggle([this] {
    const bool open = !KelvoFolds::isOpen(kFoldId);
    // The save is not waited for: the card opens or closes at once on the next line.
    startLogged(KelvoFolds::set(kFoldId, open), "media browsing");
    card_->setOpen(open);
  });
  empty_ = plainLabel(QString());
  empty_->setObjectName(QStringLiteral("BrowseEmpty"));
  empty_->setWordWrap(true);
  empty_->setAlignment(Qt::AlignCenter);
  styleLabel(empty_, themeOf().text.bodyMedium, &ColorScheme::onSurfaceVariant);
  // These callbacks read selection_, which is made just after the list. The list must therefore
  // get no entries before then; the first ones come from rebuild() at the end.
  list_ = new BrowseList(
      scroller,
      [this](const CameraEntry& entry, QWidget* parent) { return selection_->tileOf(entry, parent); },
      [this](const CameraEntry& entry, QWidget* parent) -> QWidget* { return new TakenCard(taken_, entry.item(), parent); },
      [this](QWidget* cell, const CameraEntry& entry) { return selection_->repointTile(cell, entry); });
  selection_ = new BrowseSelection(taken_, card_, this);
  // The tiles show new marks: they are made again.
  connect(
      selection_, &BrowseSelection::changed, this,
      [this] {
        // Queued, this runs after the signal's sender has returned, so a tile is not replaced in
        // the middle of its own click.
        list_->remake();
        rebuild();
      },
      Qt::QueuedConnection);
  // dated_ is read through `this` at each call, so the bubble follows the latest rebuild().
  fast_ = new KelvoFastScroller(
      scroller, [this](double fraction) { return monthLabelAt(dated_, fraction); }, {});
  fast_->setObjectName(QStringLiteral("BrowseFastScroller"));

  connect(&taken_.roll(), &CameraRoll::changed, this, [this] {
    // A result deleted or renamed since the search follows the roll.
    const CameraRoll::Items items = taken_.roll().items();
    // A roll that is not there counts as empty, so results naming its items are checked against an
    // empty list instead of being kept unchecked. This has to come before rebuild(), which shows
    // results_.
    if (results_) results_ = stillInRoll(*results_, items ? *items : std::vector<CameraItem>{});
    rebuild();
    if (photoSearch_) photoSearch_->refresh();
  });
  connect(&taken_.settings(), &CameraSettings::changed, this, &MediaBrowsing::rebuild);
  connect(&MediaPlaces::instance(), &MediaPlaces::changed, this, [this] {
    // New place data can change which entries pass only while a place filter is set; otherwise the
    // rebuild is spared.
    if (!filters_.places().empty()) rebuild();
  });
  if (photoSearch_) {
    connect(photoSearch_, &PhotoSearch::changed, this, [this] {
      updateSearchBox();
      searchAgainOnceIndexed();
    });
    // Told once and kept until dismissed: the user may want the copy.
    connect(photoSearch_, &PhotoSearch::indexKeptAside, this, [this](const QString& copy) {
      NotificationBar::show(card_,
                            QStringLiteral("The photo search index could not be read; it was kept aside as %1, and "
                                           "the index is being built again.")
                                .arg(QDir::toNativeSeparators(copy)),
                            {.sticky = true});
    });
  }
  connect(&WindowLifecycle::instance(), &WindowLifecycle::hidden, this, [this] {
    keepScroll();
    // keepScroll() stamps the time only after it has found a date. This call covers the other
    // cases, such as a list sorted by size or one of search results.
    stampSeen();
  });
  connect(&WindowLifecycle::instance(), &WindowLifecycle::shown, this, &MediaBrowsing::shownAgain);
  if (!KelvoFolds::loaded()) {
    // The lambda captures nothing on purpose: the closure is gone before the coroutine ends,
    // whereas a parameter lives in the coroutine's own frame. The QPointer turns null if this
    // object goes away during the load.
    auto loading = [](QPointer<MediaBrowsing> self) -> QCoro::Task<void> {
      auto load = KelvoFolds::load();
      co_await std::move(load);
      if (self) self->card_->setOpen(KelvoFolds::isOpen(kFoldId));
    };
    startLogged(loading(this), "media browsing");
  }
  // Loads the search settings, starts the index worker and indexing.
  if (photoSearch_) startLogged(photoSearch_->open(), "media browsing");
  restoreBrowse();
  // Comes last, since it writes to the chips, the list, the selection and the fast scroller, all
  // of which must exist.
  rebuild();
}

MediaBrowsing::~MediaBrowsing() = default;

// ---- the lists ---------------------------------------------------------------

std::vector<CameraEntry> MediaBrowsing::allEntries() const {
  const CameraRoll::Items items = taken_.roll().items();
  // A roll without items yet gives an empty list, so callers need no null check.
  return items ? rollEntries(*items) : std::vector<CameraEntry>{};
}

std::vector<CameraEntry> MediaBrowsing::shownEntries() const {
  if (!results_) return visibleEntries();
  // Results keep the order the search gave them; the sort setting is not applied. Kinds are not
  // tested here either, which is why setKind() runs the search again.
  std::vector<CameraEntry> passing;
  for (const CameraEntry& entry : *results_)
    if (filters_.passes(entry)) passing.push_back(entry);
  return passing;
}

std::vector<CameraEntry> MediaBrowsing::openList() const { return shownEntries(); }

// Narrowed by kind but not by the filters. The pickers offer choices from this list, so a month
// already chosen does not hide the other months.
std::vector<CameraEntry> MediaBrowsing::choosable() const { return choosableEntries(allEntries(), kinds_); }

std::vector<CameraEntry> MediaBrowsing::visibleEntries() const {
  const CameraSettings& settings = taken_.settings();
  const CameraFilters filters = filters_;
  // The namespace is needed: inside this class the plain name finds the member function, not the
  // free one. A file whose size is not known counts as 0 when sorting by size.
  return kelvo::visibleEntries(
      choosable(), [&filters](const CameraEntry& entry) { return filters.passes(entry); }, settings.sortBy(),
      settings.sortAscending(),
      [](const CameraEntry& entry) { return MediaFacts::instance().fileSize(entry.item().path()).value_or(0); });
}

void MediaBrowsing::setKind(CameraKind kind, bool on) {
  const auto found = std::find(kinds_.begin(), kinds_.end(), kind);
  // A kind is added only when absent, so kinds_ holds no duplicates and a single erase switches it
  // off.
  if (on && found == kinds_.end()) kinds_.push_back(kind);
  if (!on && found != kinds_.end()) kinds_.erase(found);
  rebuild();
  keepSearchSoon();
  // The list has already been rebuilt from the old results, so the switch and the chips react at
  // once while the new search runs.
  if (results_) startLogged(runSearch(), "media browsing");
}

void MediaBrowsing::setFilters(CameraFilters filters) {
  // No new search is needed, because shownEntries() applies the filters to the results too.
  filters_ = std::move(filters);
  rebuild();
  keepSearchSoon();
}

std::vector<TakenCard*> MediaBrowsing::cards() const {
  // Collects the cards that exist right now, not one per entry, and skips tiles. The list's own
  // order is not relied on: sorting by y gives them from top to bottom.
  std::vector<std::pair<int, TakenCard*>> made;
  for (const auto& [key, widget] : list_->made())
    if (auto* card = qobject_cast<TakenCard*>(widget)) made.emplace_back(card->y(), card);
  std::sort(made.begin(), made.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
  std::vector<TakenCard*> cards;
  for (const auto& [y, card] : made) cards.push_back(card);
  return cards;
}

void MediaBrowsing::rebuild() {
  const CameraSettings& settings = taken_.settings();
  // Taken once, so that the list and the selection below work on the same entries.
  const std::vector<CameraEntry> shown = shownEntries();
  photos_->setValue(std::count(kinds_.begin(), kinds_.end(), CameraKind::photo) > 0);
  videos_->setValue(std::count(kinds_.begin(), kinds_.end(), CameraKind::video) > 0);
  // The cast holds because cardContent() is where viewToggle_ is set, and it stores a ViewToggle.
  static_cast<ViewToggle*>(viewToggle_)->setCompact(settings.compact());
  viewToggle_->setEnabled(settings.loaded());
  // The filter row is made again: its chips' labels and the optional ones change.
  QWidget* old = filterRow_;
  filterRow_ = filterRow();
  filterHolder_->layout()->replaceWidget(old, filterRow_);
  // The new row is shown before it is given the focus, and the old one is hidden only after that.
  // Hiding the old row first would send the focus on to some other control.
  filterRow_->show();
  handFocus(old, filterRow_);
  old->hide();
  // Deleted later, not now: a chip in the old row may be what called this, as the dual videos chip
  // does through setFilters(), and its handler is still running.
  old->deleteLater();

  const bool rollEmpty = !taken_.roll().items() || taken_.roll().items()->empty();
  if (shown.empty()) {
    // Emptying dated_ also takes the marks off the fast scroller and stops keepScroll() from
    // storing a place for an empty list.
    dated_.clear();
    // With a result list the search box's result line says why.
    empty_->setText(emptyListText(rollEmpty, kinds_.empty(), filters_.any()));
    // Nothing is said until the roll has loaded, so an empty start is not taken for an empty roll.
    empty_->setVisible(taken_.roll().loaded() && !results_);
    list_->setEntries({}, false, BrowseRows::Run::grid);
  } else {
    empty_->hide();
    // Day groups need the entries in date order, which search results do not promise.
    const bool dayGrouped = settings.sortBy() == CameraSortBy::date && !results_;
    // One entry has no place to name: the bubble and the marks need two.
    dated_ = dayGrouped && shown.size() >= 2 ? shown : std::vector<CameraEntry>{};
    // Compact comes first, so the grid stays while selecting; the full list changes from cards to
    // tiles for that time.
    const BrowseRows::Run run = settings.compact() ? BrowseRows::Run::grid
                                : selecting()      ? BrowseRows::Run::tiles
                                                   : BrowseRows::Run::cards;
    list_->setEntries(shown, dayGrouped, run);
  }
  selection_->setShown(shown);
  fast_->setMarks(monthMarks(dated_));
  // Called on each rebuild because the dates and the settings can arrive in either order; the
  // function itself makes sure it acts once.
  restoreScrollWhenReady();
  updateSearchBox();
  taken_.browseChanged();
}

// ---- the card ------------------------------------------------------------------

QWidget* MediaBrowsing::cardContent() {
  // Runs early in the constructor, before the list and the selection exist. The callbacks set here
  // therefore just capture `this` and reach those members when the user acts.
  auto* content = new QWidget;
  auto* column = new QVBoxLayout(content);
  column->setContentsMargins(0, 0, 0, 0);
  auto* toggle = new ViewToggle;
  toggle->setOnTap([this] {
    CameraSettings& settings = taken_.settings();
    // A tap before the settings have loaded does nothing, in line with rebuild(), which disables
    // the toggle until then.
    if (settings.loaded()) settings.setCompact(!settings.compact());
  });
  viewToggle_ = toggle;
  // The top row ends with the media editor's entry (while an editor is
  // there) and the view toggle.
  auto* ends = new QWidget;
  auto* endsRow = new QHBoxLayout(ends);
  endsRow->setContentsMargins(0, 0, 0, 0);
  if (VideoEditHooks::openMediaEditor) {
    auto* editor = new IconButton(QStringLiteral("movie_creation"), QStringLiteral("Media editor"));
    editor->setObjectName(QStringLiteral("MediaEditorEntry"));
    QObject::connect(editor, &QAbstractButton::clicked, editor,
                     [this] { startLogged(mediaEditor(), "media browsing"); });
    endsRow->addWidget(editor);
  }
  endsRow->addWidget(toggle);
  searchBox_ = new SearchBox(ends, {.typed = [this](const QString& text) { typed(text); },
                                      .submitted =
                                          [this] {
                                            ++typingGeneration_;
                                            startLogged(runSearch(), "media browsing");
                                          },
                                      .cleared = [this] { clearSearch(); },
                                      .pauseTapped =
                                          [this] {
                                            // The pause button belongs to the index work of the
                                            // photo search and has no effect without one.
                                            if (photoSearch_) photoSearch_->setPaused(!photoSearch_->paused());
                                          }});
  column->addWidget(searchBox_);

  // Centred, one above the other where the window is too narrow for both.
  auto* kinds = new WrapRow(8);
  photos_ = new KelvoToggleChip(QStringLiteral("photo"), QStringLiteral("Photos"), true,
                                [this](bool on) { setKind(CameraKind::photo, on); });
  photos_->setObjectName(QStringLiteral("PhotosSwitch"));
  videos_ = new KelvoToggleChip(QStringLiteral("videocam"), QStringLiteral("Videos"), true,
                                [this](bool on) { setKind(CameraKind::video, on); });
  videos_->setObjectName(QStringLiteral("VideosSwitch"));
  kinds->add(photos_);
  kinds->add(videos_);
  column->addWidget(kinds);

  // The holder marks the row's place in the column, so rebuild() can swap the row without touching
  // its neighbours.
  filterHolder_ = new QWidget;
  auto* holder = new QHBoxLayout(filterHolder_);
  holder->setContentsMargins(0, 0, 0, 0);
  // An empty row for the first rebuild() to replace, which saves it a special case.
  filterRow_ = new QWidget;
  holder->addWidget(filterRow_);
  column->addWidget(filterHolder_);
  column->addWidget(savedRow());
  return content;
}

QWidget* MediaBrowsing::filterRow() {
  // Centred, and in more rows where the window is too narrow for one.
  auto* row = new WrapRow(8);
  row->setObjectName(QStringLiteral("FilterRow"));
  // The object names stay the same from one row to the next; handFocus() uses them to find the
  // matching chip.
  const auto chip = [&](const QString& name, const QString& icon, const QString& label, bool selected,
                        std::function<void()> tap, std::optional<QString> tooltip = std::nullopt) {
    auto* made = new KelvoFilterChip(icon, label, std::move(tap), selected, std::move(tooltip));
    made->setObjectName(name);
    row->add(made);
  };
  // The number passed to pick() chooses the sheet: 0 for months, 1 for folders, 2 for places and 3
  // for the sort order.
  chip(QStringLiteral("DatesChip"), QStringLiteral("calendar_month"), counted(QStringLiteral("Dates"), filters_.months().size()),
       !filters_.months().empty(), [this] { startLogged(pick(this, 0), "media browsing"); });
  chip(QStringLiteral("FoldersChip"), QStringLiteral("folder"), counted(QStringLiteral("Folders"), filters_.folders().size()),
       !filters_.folders().empty(), [this] { startLogged(pick(this, 1), "media browsing"); });
  chip(QStringLiteral("PlacesChip"), QStringLiteral("place"), counted(QStringLiteral("Places"), filters_.places().size()),
       !filters_.places().empty(), [this] { startLogged(pick(this, 2), "media browsing"); });
  const CameraRoll::Items items = taken_.roll().items();
  // Offered while at least one item in the roll carries a pair id; `items` can be null before the
  // roll is there.
  if (items && std::any_of(items->begin(), items->end(), [](const CameraItem& item) { return item.pairId().has_value(); }))
    chip(QStringLiteral("DualChip"), QStringLiteral("video_camera_back"), QStringLiteral("Dual videos"), filters_.dualOnly(),
         [this] { setFilters(filters_.copyWith({.dualOnly = !filters_.dualOnly()})); });
  const CameraSettings& settings = taken_.settings();
  chip(QStringLiteral("SortChip"), QStringLiteral("sort"), sortLabel(settings.sortBy(), settings.sortAscending()), false,
       [this] { startLogged(pick(this, 3), "media browsing"); }, QStringLiteral("Sort"));
  if (filters_.any()) {
    auto* clear = new QPushButton(QStringLiteral("Clear"));
    clear->setObjectName(QStringLiteral("ClearFilters"));
    connect(clear, &QPushButton::clicked, this, [this] {
      // Waits until the click is over, as setFilters() replaces the row this button sits in. With
      // `this` as context, the call is dropped if the object goes first.
      QTimer::singleShot(0, this, [this] { setFilters(CameraFilters()); });
    });
    row->add(clear);
  }
  return row;
}

// Static, with the object passed in, so that nothing reaches a member through `this` after a wait.
// After each sheet closes, `guard` is tested before anything is changed.
QCoro::Task<void> MediaBrowsing::pick(MediaBrowsing* self, int which) {
  QPointer<MediaBrowsing> guard(self);
  QWidget* context = self->card_;
  const CameraFilters filters = self->filters_;
  switch (which) {
    case 0: {
      auto picking = pickMonths(context, self->choosable(), filters.months());
      std::optional<std::vector<int>> months = co_await std::move(picking);
      // Built on the filters as they are now, not on the copy the sheet opened with, so a change
      // to another filter in the meantime is kept. No answer leaves everything as it was.
      if (guard && months) guard->setFilters(guard->filters_.copyWith({.months = std::move(*months)}));
      break;
    }
    case 1: {
      auto picking = pickFolders(context, self->choosable(), filters.folders());
      std::optional<std::vector<QString>> folders = co_await std::move(picking);
      if (guard && folders) guard->setFilters(guard->filters_.copyWith({.folders = std::move(*folders)}));
      break;
    }
    case 2: {
      // With search on, places come from the photo index.
      const bool searchOn = self->photoSearch_ && self->photoSearch_->enabled();
      auto picking = pickPlaces(context, self->choosable(), filters.places(), searchOn);
      std::optional<std::vector<QString>> places = co_await std::move(picking);
      if (guard && places) guard->setFilters(guard->filters_.copyWith({.places = std::move(*places)}));
      break;
    }
    // The sort order is a setting, not a filter, so the answer goes to CameraSettings and leaves
    // filters_ alone.
    default: {
      CameraSettings* settings = &self->taken_.settings();
      auto picking = pickSort(context, settings->sortBy(), settings->sortAscending());
      std::optional<std::pair<CameraSortBy, bool>> sort = co_await std::move(picking);
      if (guard && sort) settings->setSort(sort->first, sort->second);
      break;
    }
  }
}

// ---- the scroll place ------------------------------------------------------------

void MediaBrowsing::keepScroll() {
  // Without a dated list the position has no date to stand for, so the place stored earlier is
  // left untouched.
  if (!scroller_ || dated_.empty()) return;
  QScrollBar* bar = scroller_->verticalScrollBar();
  // Kept as a date rather than a pixel offset, since items added or removed later would shift the
  // offsets.
  const std::optional<std::int64_t> date = topDate(dated_, bar->value(), bar->maximum());
  if (!date) return;
  // Set in memory as well, so jumpBack() does not depend on the save having finished.
  scrollDate_ = *date;
  startLogged(store_.setInt(kScrollDateKey, *date), "media browsing");
  stampSeen();
}

void MediaBrowsing::stampSeen() {
  seenAt_ = Clock::now();
  startLogged(store_.setInt(kLastSeenKey, seenAt_.toMSecsSinceEpoch()), "media browsing");
}

void MediaBrowsing::restoreScrollWhenReady() {
  // Any missing piece puts the jump off to a later rebuild(), which calls this again.
  if (scrollRestored_ || !scrollDate_ || dated_.empty() || !taken_.settings().loaded() || !scroller_) return;
  // Set before the timer fires, so that a rebuild in between does not queue a second jump.
  scrollRestored_ = true;
  // After the next frame, unless the user has scrolled already; once more
  // after the frame that follows, as the rows in view get measured.
  QTimer::singleShot(0, this, [this] {
    if (!scroller_ || scroller_->verticalScrollBar()->value() > 0) return;
    jumpBack();
    QTimer::singleShot(0, this, [this] { jumpBack(); });
  });
}

void MediaBrowsing::jumpBack() {
  // Checked again because the jump was queued: the list may have been emptied or the scroll area
  // may have gone since.
  if (!scroller_ || dated_.size() < 2 || !scrollDate_) return;
  QScrollBar* bar = scroller_->verticalScrollBar();
  // The bar's maximum is read anew at each jump, so the second one uses the height the rows have
  // by then.
  const std::optional<double> offset = restoreOffset(dated_, *scrollDate_, bar->maximum());
  if (offset) bar->setValue(int(std::lround(*offset)));
}

// ---- remembered screens ------------------------------------------------------------

QCoro::Task<bool> MediaBrowsing::reopenOne(Json screen) {
  // This is the mark mediaEditor() leaves through remembered(); the two must stay the same. Other
  // screens are passed on to taken_.
  if (screen.is_object() && screen.value("s", Json()) == "media") {
    // Not waited for: true is returned while the editor may still be open, so the caller is not
    // held until it closes.
    startLogged(mediaEditor(), "media browsing");
    co_return true;
  }
  auto reopening = taken_.reopenOne(std::move(screen));
  const bool reopened = co_await std::move(reopening);
  co_return reopened;
}

QCoro::Task<void> MediaBrowsing::mediaEditor() {
  if (!VideoEditHooks::openMediaEditor || !scroller_) co_return;
  // Guarded because the scroll area may be gone by the time the inner coroutine starts, which then
  // ends without opening anything.
  QPointer<QWidget> context(scroller_.data());
  // The editor runs inside remembered(), under the mark that reopenOne() recognises when screens
  // are brought back.
  auto running = taken_.remembered(Json{{"s", "media"}}, [context]() -> QCoro::Task<void> {
    if (!context) co_return;
    auto opening = VideoEditHooks::openMediaEditor(context, std::nullopt);
    co_await std::move(opening);
  });
  co_await std::move(running);
}

}  // namespace kelvo
