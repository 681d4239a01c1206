// The browse section's search: the typing delay, the search and its answer,
// the stored search state with its start-up restore and the reset after
// being away, and the saved searches.
#include "ui/media_browsing.h"

#include "ui/saved_searches_sheet.h"
#include "ui/search_box.h"
#include "ui/taken_items.h"
#include "ui/wrap_row.h"

#include "services/camera_roll.h"
#include "services/camera_settings.h"
#include "services/photo_search/photo_search.h"

#include "background.h"
#include "cards/panel.h"
#include "clock.h"
#include "debug_log.h"
#include "dialogs/dialogs.h"
#include "dialogs/sheets.h"
#include "messages/notification_bar.h"
#include "paint/glyphs.h"
#include "preferences.h"
#include "theme_controller.h"

#include <QHBoxLayout>
#include <QLineEdit>
#include <QPushButton>

namespace kelvo {
namespace {

constexpr const char* kArea = "media browsing";

// Both arguments are taken by value so that the coroutine's frame owns them while the search is
// out. A service that is already gone gives an empty list, which the caller can't tell from a
// search that found nothing.
QCoro::Task<std::vector<PhotoHit>> askService(QPointer<PhotoSearch> search, QString query, std::set<int> kinds) {
  if (!search) co_return std::vector<PhotoHit>{};
  auto asking = search->search(std::move(query), std::move(kinds));
  std::vector<PhotoHit> hits = co_await std::move(asking);
  co_return hits;
}

// Writes the saved searches. When the write fails, the stored text goes
// back to what it was (also in memory) and the failure passes on.
QCoro::Task<void> writeSaved(Preferences* store, std::vector<Json> list) {
  const QString key = MediaBrowsing::kSavedSearchesKey;
  // Read before the write so that the undo has something to go back to. An empty optional here
  // makes the undo remove the key instead of storing an empty text in its place.
  const std::optional<QString> before = store->getString(key);
  std::exception_ptr failure;
  try {
    Json array = Json::array();
    for (Json& saved : list) array.push_back(std::move(saved));
    auto writing = store->setString(key, QString::fromStdString(array.dump()));
    co_await std::move(writing);
  } catch (...) {
    // C++ allows no co_await inside a catch block, so the exception is kept here and the undo is
    // awaited after the handler has ended.
    failure = std::current_exception();
  }
  if (!failure) co_return;
  try {
    auto undoing = before ? store->setString(key, *before) : store->remove(key);
    co_await std::move(undoing);
  } catch (const std::exception& error) {
    // The file on disk still holds the list as it was.
    debugLog(kArea, error);
  }
  // The caller gets the failure of the first write; an error from the undo has only been logged
  // above.
  std::rethrow_exception(failure);
}

// Writes what is left after a deletion in the sheet; says so when it fails
// and answers whether it was stored.
QCoro::Task<bool> writeLeft(Preferences* store, std::vector<Json> left, QPointer<QWidget> screen) {
  std::optional<QString> failure;
  try {
    auto writing = writeSaved(store, std::move(left));
    co_await std::move(writing);
  } catch (const std::exception& error) {
    debugLog(kArea, error);
    failure = writeFailureWords(error);
  }
  // The answer below rests on the write alone: with the screen gone, a failed write is still
  // reported as false, just without the bar.
  if (failure && screen)
    NotificationBar::show(screen, QStringLiteral("The saved search could not be deleted: %1.").arg(*failure));
  co_return !failure;
}

// The saved searches of the stored value (nothing: a value that is not
// text), and whether all of it read.
std::pair<std::vector<Json>, bool> readSaved(const std::optional<QString>& text) {
  try {
    if (!text) throw std::runtime_error("the saved searches are not text");
    std::vector<Json> list = savedSearchesOf(text->toStdString());
    const std::optional<Json> parsed = parseJson(text->toStdString());
    // The text is parsed a second time to compare counts. With five entries in the array and four
    // read, the four are returned together with false, and savedSearches() then keeps the original
    // aside. A text that is not an array counts as not whole too.
    const bool whole = parsed && parsed->is_array() && parsed->size() == list.size();
    return {std::move(list), whole};
  } catch (const std::exception& error) {
    debugLog(kArea, error);
    return {{}, false};
  }
}

}  // namespace

MediaBrowsing::Searcher MediaBrowsing::serviceSearcher(PhotoSearch* search) {
  // The returned function holds the service weakly and so may be kept longer than the service
  // lives; askService() then answers with no hits.
  return [search = QPointer<PhotoSearch>(search)](QString query, std::set<int> kinds) {
    return askService(search, std::move(query), std::move(kinds));
  };
}

bool MediaBrowsing::searchShown() const { return photoSearch_ && photoSearch_->loaded() && photoSearch_->enabled(); }

void MediaBrowsing::updateSearchBox() {
  SearchBox::Shown shown;
  shown.searchOn = searchShown();
  shown.searching = searching_;
  // Without a service the counts, the pause and the problem keep the defaults of SearchBox::Shown.
  if (photoSearch_) {
    shown.counts = photoSearch_->counts();
    shown.paused = photoSearch_->paused();
    shown.stopped = photoSearch_->modelProblem();
  }
  // Counted before the filters: the line says what the search found.
  if (results_) shown.result = resultLine(results_->size(), shown.counts.done);
  searchBox_->setShown(shown);
}

// ---- typing and searching ----------------------------------------------------------

void MediaBrowsing::typed(const QString& text) {
  // Each change takes a new number, and a waiting typingDone() goes on only if its number is still
  // the latest. Three quick keystrokes from 0 start three waits numbered 1, 2 and 3; the first two
  // find 3 when they wake and stop, so one search runs.
  const std::uint64_t generation = ++typingGeneration_;
  keepSearchSoon();
  // Text of nothing but spaces counts as no search: it ends the current one at once, without the
  // typing delay.
  if (!text.trimmed().isEmpty())
    startLogged(typingDone(this, generation), kArea);
  else
    clearSearch();
}

// Takes the section as a QPointer because it may be destroyed during the pause; the check after
// the wait covers that and a later change of the text.
QCoro::Task<void> MediaBrowsing::typingDone(QPointer<MediaBrowsing> self, std::uint64_t generation) {
  auto waiting = Clock::pause(std::chrono::milliseconds(kTypingDelayMs));
  co_await std::move(waiting);
  if (!self || self->typingGeneration_ != generation) co_return;
  auto searching = self->runSearch();
  co_await std::move(searching);
}

QCoro::Task<void> MediaBrowsing::runSearch() {
  QPointer<MediaBrowsing> self(this);
  // The query is read from the field when the search starts, not handed over by the caller, so a
  // delayed start searches for what stands there now.
  const QString query = searchBox_->field()->text().trimmed();
  if (query.isEmpty() || !searcher_) co_return;
  // Marks this search as the latest one. An answer that comes back to a different number is
  // dropped, so a slow early search can't overwrite a later one.
  const std::uint64_t seq = ++searchSeq_;
  // Before the service has counted (a search restored at start, an index
  // being built again) the counts say nothing: the answer is asked again
  // once the index has settled.
  const bool indexing = photoSearch_ && !photoSearch_->settled();
  searching_ = true;
  updateSearchBox();
  // Kept here: the answer may come after the section is gone.
  const Searcher searcher = searcher_;
  std::vector<PhotoHit> hits;
  std::optional<QString> failure;
  try {
    auto asking = searcher(query, indexKindsFor(kinds_));
    hits = co_await std::move(asking);
  } catch (const std::exception& error) {
    failure = QString::fromUtf8(error.what());
  }
  // searching_ is left alone on this way out, because by now it belongs to the later search or has
  // been reset by whoever raised the number.
  if (!self || self->searchSeq_ != seq) co_return;  // gone, or a later search or clearing counts
  searching_ = false;
  // A failed search leaves results_ as it was, so earlier results stay; only the searching mark
  // goes and the reason is told.
  if (failure) {
    updateSearchBox();
    taken_.say(*failure);
    co_return;
  }
  const CameraRoll::Items items = taken_.roll().items();
  // A roll that has no list yet is treated like an empty one.
  results_ = entriesForHits(hits, items ? *items : std::vector<CameraItem>{});
  // True if the index was unsettled at either end of the search: one that settled halfway may have
  // answered from a partial index, and one that began rebuilding meanwhile may have too.
  answeredWhileIndexing_ = indexing || (photoSearch_ && !photoSearch_->settled());
  rebuild();
  searchAgainOnceIndexed();  // indexing may have ended meanwhile
}

// Can be called at any time; it starts a search only if the results shown came from an unsettled
// index that has settled since. The flag is cleared before the start so that a second call doesn't
// start another. The new search begins with a settled index, so it sets the flag again only if
// indexing has restarted by its end.
void MediaBrowsing::searchAgainOnceIndexed() {
  if (!answeredWhileIndexing_ || !results_ || searching_ || !photoSearch_ || !photoSearch_->settled()) return;
  answeredWhileIndexing_ = false;
  startLogged(runSearch(), kArea);
}

void MediaBrowsing::clearSearch() {
  // Two counters because two things can be under way: the first stops a typing delay still
  // waiting, the second drops an answer still to come. searching_ has to be reset here, as the
  // dropped search returns without doing it.
  ++typingGeneration_;
  ++searchSeq_;
  searchBox_->field()->clear();
  results_.reset();
  searching_ = false;
  rebuild();
  keepSearchSoon();
}

// ---- the search state -----------------------------------------------------------------

Json MediaBrowsing::searchState(bool withSort) const {
  // The sort order lives in the settings, not in the search state. It goes along only into
  // searches saved under a name; the running state is written without it, so a restore at start
  // doesn't carry one.
  const SearchState state{searchBox_->field()->text(), kinds_, filters_};
  const CameraSettings& settings = taken_.settings();
  return searchStateJson(state, withSort ? std::optional(std::make_pair(settings.sortBy(), settings.sortAscending()))
                                         : std::nullopt);
}

void MediaBrowsing::applySearch(const Json& form) {
  // Read in full before any member changes, as kinds_ itself is an input here.
  const ReadSearch read = readSearch(form, kinds_);
  // What was typed or asked before no longer counts.
  ++typingGeneration_;
  ++searchSeq_;
  searching_ = false;
  searchBox_->field()->setText(read.state.query);
  kinds_ = read.state.kinds;
  filters_ = read.state.filters;
  results_.reset();
  rebuild();
  // A form without a sort order leaves the current one as it is.
  if (read.sort) taken_.settings().setSort(read.sort->first, read.sort->second);
  if (!read.state.query.trimmed().isEmpty() && photoSearch_) startLogged(loadThenSearch(this), kArea);
}

// self must be alive at the call: a QCoro task runs at once up to its first suspension, so the
// first line uses it unchecked. After loading it may be gone and is checked.
QCoro::Task<void> MediaBrowsing::loadThenSearch(QPointer<MediaBrowsing> self) {
  QPointer<PhotoSearch> search = self->photoSearch_;
  if (!search) co_return;
  auto loading = search->load();
  co_await std::move(loading);
  if (!self) co_return;
  auto searching = self->runSearch();
  co_await std::move(searching);
}

void MediaBrowsing::resetSearch() {
  applySearch(Json{{"query", ""}, {"kinds", Json::array({"photo", "video"})}});
  // Written at once, not after the delay. Before the restore has got far enough nothing is stored,
  // which is why restoreBrowse() sets the flag before it calls this.
  if (browseRestored_) startLogged(keepSearchNow(), kArea);
}

// Puts the write off until changes pause for kSaveDelayMs, by the same numbering as the typing
// delay. Until browseRestored_ is set it does nothing, so a half restored state can't replace the
// stored one.
void MediaBrowsing::keepSearchSoon() {
  if (!browseRestored_) return;
  savePending_ = true;
  startLogged(saveDone(this, ++saveGeneration_), kArea);
}

QCoro::Task<void> MediaBrowsing::saveDone(QPointer<MediaBrowsing> self, std::uint64_t generation) {
  auto waiting = Clock::pause(std::chrono::milliseconds(kSaveDelayMs));
  co_await std::move(waiting);
  if (!self || self->saveGeneration_ != generation) co_return;
  auto keeping = self->keepSearchNow();
  co_await std::move(keeping);
}

QCoro::Task<void> MediaBrowsing::keepSearchNow() {
  // Clearing the mark and raising the number cancels a delayed write still waiting, since this one
  // covers it.
  savePending_ = false;
  ++saveGeneration_;
  // The text is made before the first suspension, and no member is used after it. That lets
  // dispose() start this as the section goes away.
  const QString text = QString::fromStdString(searchState(false).dump());
  try {
    auto writing = store_.setString(kSearchKey, text);
    co_await std::move(writing);
  } catch (const std::exception& error) {
    debugLog(kArea, error);
  }
}

void MediaBrowsing::restoreBrowse() {
  try {
    if (const std::optional<std::int64_t> date = store_.getInt(kScrollDateKey)) scrollDate_ = *date;
    const std::optional<std::int64_t> lastSeen = store_.getInt(kLastSeenKey);
    // The stored time is in milliseconds and the clock in microseconds, hence the factor: 5000
    // stored stands for 5,000,000. No stored time counts as having been away.
    const bool away = !lastSeen || Clock::nowMicros() - *lastSeen * 1000 > kAwayMicros;
    const std::optional<QString> stored = store_.getString(kSearchKey);
    if (away) {
      // Set early, because resetSearch() stores the emptied state only when this is true.
      browseRestored_ = true;
      if (stored) resetSearch();
    } else if (stored) {
      const std::optional<Json> form = parseJson(stored->toStdString());
      if (!form)
        debugLog(kArea, QStringLiteral("the stored search is not JSON"));
      else if (form->is_object())
        applySearch(*form);
    }
  } catch (const std::exception& error) {
    debugLog(kArea, error);
  }
  // Also reached after a failed or unreadable restore, so that later changes are stored again.
  browseRestored_ = true;
  stampSeen();
}

void MediaBrowsing::shownAgain() {
  // The same limit as at start, measured from the time kept in memory. The stamp comes after the
  // comparison, or the time away would be lost.
  if (Clock::nowMicros() - seenAt_.toMSecsSinceEpoch() * 1000 > kAwayMicros) resetSearch();
  stampSeen();
}

void MediaBrowsing::dispose() {
  keepScroll();
  // A delayed write would find the section gone and drop out, so a change still waiting is written
  // now.
  if (savePending_) startLogged(keepSearchNow(), kArea);
}

// ---- saved searches ------------------------------------------------------------------------

QWidget* MediaBrowsing::savedRow() {
  // Centred, one above the other where the window is too narrow for both.
  auto* row = new WrapRow(8);
  row->setObjectName(QStringLiteral("SavedRow"));
  const auto button = [&](const QString& name, const QString& icon, const QString& label, auto run) {
    auto* made = new QPushButton(label);
    setGlyphIcon(made, icon, &ColorScheme::primary, 18);
    made->setObjectName(name);
    made->setFlat(true);
    // run is captured by value: it is a parameter of the local helper, which has returned long
    // before a click comes.
    connect(made, &QPushButton::clicked, this, [this, run] { startLogged((this->*run)(), kArea); });
    row->add(made);
  };
  button(QStringLiteral("SaveSearch"), QStringLiteral("bookmark_add"), QStringLiteral("Save search"),
         &MediaBrowsing::saveSearch);
  button(QStringLiteral("LoadSearch"), QStringLiteral("bookmarks"), QStringLiteral("Load search"),
         &MediaBrowsing::loadSearch);
  return row;
}

QCoro::Task<MediaBrowsing::SavedSearches> MediaBrowsing::savedSearches() {
  Preferences* store = &store_;
  // No key at all is the normal first use and gives no notice, unlike a value that doesn't read.
  if (!store->containsKey(kSavedSearchesKey)) co_return SavedSearches{};
  auto [list, whole] = readSaved(store->getString(kSavedSearchesKey));
  if (whole) co_return SavedSearches{std::move(list), {}};
  // Kept aside before anything writes over it; what did read takes its
  // place, so that it is kept aside and told only once.
  auto keeping = store->keepAside(kSavedSearchesKey, QStringLiteral("list of saved searches"));
  // What did read is written back only if keepAside() gave a value; otherwise the stored original
  // stays where it is. The list is copied into the write because it is returned below as well.
  if ((co_await std::move(keeping)).has_value()) {
    try {
      auto writing = writeSaved(store, list);
      co_await std::move(writing);
    } catch (const std::exception& error) {
      debugLog(kArea, error);
    }
  }
  co_return SavedSearches{std::move(list), store->takeNotices().join(QLatin1Char(' '))};
}

QCoro::Task<void> MediaBrowsing::keepSavedSearches(std::vector<Json> list) {
  auto writing = writeSaved(&store_, std::move(list));
  co_await std::move(writing);
}

QCoro::Task<void> MediaBrowsing::saveSearch() {
  QPointer<MediaBrowsing> self(this);
  auto asking = askText(card_, KelvoTextKind::Plain, QStringLiteral("Save"), QStringLiteral("Save search"),
                        {.initial = searchBox_->field()->text().trimmed(), .label = QStringLiteral("Name")});
  const std::optional<QString> answer = co_await std::move(asking);
  const QString name = answer.value_or(QString()).trimmed();
  // A cancelled dialog and a blank name both end here with nothing stored.
  if (name.isEmpty() || !self) co_return;
  auto reading = savedSearches();
  SavedSearches saved = co_await std::move(reading);
  if (!self) co_return;
  // The list is read afresh and the state taken only after the dialog has closed, so the saved
  // search is the one shown at that moment.
  std::vector<Json> list = withSavedSearch(std::move(saved.list), name, savedSearchJson(name, searchState(true)));
  std::optional<QString> failure;
  try {
    auto keeping = keepSavedSearches(std::move(list));
    co_await std::move(keeping);
  } catch (const std::exception& error) {
    debugLog(kArea, error);
    failure = writeFailureWords(error);
  }
  if (!self) co_return;
  const QString said = failure ? QStringLiteral("The search could not be saved: %1.").arg(*failure)
                                : QStringLiteral("Search saved as \"%1\".").arg(name);
  // A notice about a list kept aside shares one bar with the outcome, and that bar stays until
  // dismissed.
  if (saved.notice.isEmpty())
    taken_.say(said);
  else
    NotificationBar::show(card_, saved.notice + QLatin1Char(' ') + said, {.sticky = true});
}

QCoro::Task<void> MediaBrowsing::loadSearch() {
  QPointer<MediaBrowsing> self(this);
  auto reading = savedSearches();
  const SavedSearches saved = co_await std::move(reading);
  if (!self) co_return;
  const std::vector<Json>& list = saved.list;
  // What was kept aside is told first, and stays until dismissed.
  if (!saved.notice.isEmpty()) NotificationBar::show(card_, saved.notice, {.sticky = true});
  if (list.empty()) {
    if (saved.notice.isEmpty()) taken_.say(QStringLiteral("No saved searches yet: Save search keeps the one shown."));
    co_return;
  }
  Preferences* store = &store_;
  QPointer<QWidget> screen = card_;
  // The sheet's callbacks hold the store and a weak pointer to the card, not this section, so a
  // deletion in the sheet can be written without it.
  auto showing = kelvoSheet<Json>(
      card_,
      [list, store, screen] {
        return new SavedSearchesSheet(
            list, [store, screen](std::vector<Json> left) { return writeLeft(store, std::move(left), screen); });
      },
      true);
  const std::optional<Json> chosen = co_await std::move(showing);
  if (!self || !chosen) co_return;
  // A saved search brings its sort order along. Storing it as the running state is asked for
  // separately, as applySearch() doesn't do so itself.
  applySearch(*chosen);
  keepSearchSoon();
}

}  // namespace kelvo
