// The browse half of the home screen: the "Search / Browse Media" card with
// the Photos and Videos switches, the view toggle and the filter row, and
// under it the roll's entries, grouped by day when sorted by date, in a
// list that makes widgets only for the rows in view. It keeps the scroll
// place by taken time ("camera.home.browse.scrollDate", brought back once at
// the next start) and stamps when it was last seen
// ("camera.home.browse.lastSeen"). While photo search is on, the card
// starts with the search box: a free-text search whose hits in the roll
// become the list, its state kept across restarts
// ("camera.home.browse.search", reset after 30 minutes away), and the
// saved searches ("camera.home.browse.savedSearches").
#pragma once

#include "json_files.h"
#include "services/camera_browse.h"
#include "services/photo_search/photo_search_types.h"
#include "ui/browse_selection.h"
#include "ui/camera_filters.h"
#include "ui/search_forms.h"

#include <QDateTime>
#include <QObject>
#include <QPointer>

#include <qcoro/qcorotask.h>

#include <functional>
#include <optional>
#include <set>
#include <vector>

class QLabel;
class QScrollArea;

namespace kelvo {

class BrowseList;
class KelvoFastScroller;
class KelvoFilterChip;
class KelvoPanel;
class KelvoToggleChip;
class PhotoSearch;
class SearchBox;
class TakenItems;
class TakenCard;
class Preferences;

class MediaBrowsing final : public QObject {
  Q_OBJECT
 public:
  static inline const QString kFoldId = QStringLiteral("camera.home.browse");
  static inline const QString kScrollDateKey = QStringLiteral("camera.home.browse.scrollDate");
  static inline const QString kLastSeenKey = QStringLiteral("camera.home.browse.lastSeen");
  static inline const QString kSearchKey = QStringLiteral("camera.home.browse.search");
  static inline const QString kSavedSearchesKey = QStringLiteral("camera.home.browse.savedSearches");
  // Longer away than this (strictly) and the search starts afresh.
  static constexpr std::int64_t kAwayMicros = 30LL * 60 * 1000 * 1000;
  static constexpr int kTypingDelayMs = 700;
  static constexpr int kSaveDelayMs = 500;

  // The section inside `scroller`, whose content column gets the card and
  // the list from the page. It opens `search` (none: no search box).
  MediaBrowsing(TakenItems& taken, Preferences& store, QScrollArea* scroller, PhotoSearch* search);
  ~MediaBrowsing() override;

  KelvoPanel* card() const { return card_; }
  QLabel* emptyText() const { return empty_; }
  BrowseList* list() const { return list_; }
  // The scroller wrapped around the page's scroll area.
  KelvoFastScroller* fastScroller() const { return fast_; }

  // The roll newest first, a dual recording once.
  std::vector<CameraEntry> allEntries() const;
  // The entries of the kinds switched on.
  std::vector<CameraEntry> choosable() const;
  // Those the filters let through, in the chosen sort order.
  std::vector<CameraEntry> visibleEntries() const;
  // What the item pager pages through: the list shown.
  std::vector<CameraEntry> openList() const;
  // The day-grouped list as last built; empty when not day-grouped.
  const std::vector<CameraEntry>& datedEntries() const { return dated_; }

  const std::vector<CameraKind>& kinds() const { return kinds_; }
  void setKind(CameraKind kind, bool on);
  const CameraFilters& filters() const { return filters_; }
  void setFilters(CameraFilters filters);

  // The cards of the full list made now, in list order.
  std::vector<TakenCard*> cards() const;

  // {"s": "media"} opens the media editor; anything else goes to the
  // taken items.
  QCoro::Task<bool> reopenOne(Json screen);
  // The media editor inside the remembered screen {"s": "media"}.
  QCoro::Task<void> mediaEditor();

  // Selection: a tap opens an entry or, while selecting, toggles it; a
  // hold opens the entry's menu (see BrowseSelection).
  bool selecting() const { return selection_->selecting(); }
  const std::vector<CameraEntry>& selected() const { return selection_->selected(); }
  bool isSelected(const QString& id) const { return selection_->isSelected(id); }
  void tapped(const CameraEntry& entry) { selection_->tapped(entry); }
  QCoro::Task<void> held(CameraEntry entry) { return selection_->held(std::move(entry)); }
  void toggleSelected(const CameraEntry& entry) { selection_->toggleSelected(entry); }
  void setSelection(std::optional<std::vector<CameraEntry>> entries) { selection_->setSelection(std::move(entries)); }
  QCoro::Task<void> deleteSelected() { return selection_->deleteSelected(); }
  QWidget* selectionBar() const { return selection_->bar(); }

  // Keeps the taken time at the top of the view and stamps the time seen.
  void keepScroll();
  // The screen ends: the scroll place, and a search state still waiting to
  // be written, are written now.
  void dispose();
  // The application was shown again: more than 30 minutes after it was
  // last seen, the search starts afresh.
  void shownAgain();
  // Rebuilds from the roll, the settings and the filters.
  void rebuild();

  // ---- the search ----
  SearchBox* searchBox() const { return searchBox_; }
  // The field shows while search is on and the service has read its settings.
  bool searchShown() const;
  // The last answer's entries; none while browsing.
  const std::optional<std::vector<CameraEntry>>& results() const { return results_; }
  bool searching() const { return searching_; }
  // The stored search state has been read (or left alone after being away).
  bool browseRestored() const { return browseRestored_; }
  // The field changed: search 700 ms after the last change.
  void typed(const QString& text);
  // Searches for the field's text now; completes when the answer is taken.
  QCoro::Task<void> runSearch();
  void clearSearch();
  // Puts a search state or a saved search into effect (saves nothing).
  void applySearch(const Json& form);
  // The empty search with both kinds; saved at once once restored.
  void resetSearch();
  // The state's stored form; with the sort, as a saved search keeps it.
  Json searchState(bool withSort) const;
  void keepSearchSoon();
  QCoro::Task<void> keepSearchNow();
  // Asks for a name and keeps the search shown under it.
  QCoro::Task<void> saveSearch();
  // Opens the saved searches; the one tapped is put into effect.
  QCoro::Task<void> loadSearch();
  // The saved searches as stored. A stored value that does not read whole
  // is kept aside first and what did read stored in its place; `notice`
  // then says where the copy is (the caller shows it).
  struct SavedSearches {
    std::vector<Json> list;
    QString notice;
  };
  QCoro::Task<SavedSearches> savedSearches();
  QCoro::Task<void> keepSavedSearches(std::vector<Json> list);
  // How the search service is asked (tests hold an answer back).
  using Searcher = std::function<QCoro::Task<std::vector<PhotoHit>>(QString, std::set<int>)>;
  void setSearcher(Searcher searcher) { searcher_ = std::move(searcher); }

 private:
  void restoreBrowse();
  void updateSearchBox();
  // A search answered while indexing ran is asked again once it has ended.
  void searchAgainOnceIndexed();
  QWidget* savedRow();
  std::vector<CameraEntry> shownEntries() const;
  static QCoro::Task<void> typingDone(QPointer<MediaBrowsing> self, std::uint64_t generation);
  static QCoro::Task<void> saveDone(QPointer<MediaBrowsing> self, std::uint64_t generation);
  static QCoro::Task<void> loadThenSearch(QPointer<MediaBrowsing> self);
  static Searcher serviceSearcher(PhotoSearch* search);
  QWidget* cardContent();
  QWidget* filterRow();
  void restoreScrollWhenReady();
  void jumpBack();
  void stampSeen();
  static QCoro::Task<void> pick(MediaBrowsing* self, int which);

  TakenItems& taken_;
  Preferences& store_;
  QPointer<QScrollArea> scroller_;
  std::vector<CameraKind> kinds_{CameraKind::photo, CameraKind::video};
  CameraFilters filters_;
  std::vector<CameraEntry> dated_;
  std::optional<std::int64_t> scrollDate_;
  bool scrollRestored_ = false;
  QDateTime seenAt_;
  QPointer<PhotoSearch> photoSearch_;
  Searcher searcher_;
  std::optional<std::vector<CameraEntry>> results_;
  bool searching_ = false;
  bool answeredWhileIndexing_ = false;
  std::uint64_t searchSeq_ = 0;
  bool browseRestored_ = false;
  std::uint64_t typingGeneration_ = 0;
  std::uint64_t saveGeneration_ = 0;
  bool savePending_ = false;
  SearchBox* searchBox_ = nullptr;

  KelvoPanel* card_ = nullptr;
  QWidget* content_ = nullptr;
  QWidget* filterHolder_ = nullptr;
  QWidget* filterRow_ = nullptr;
  KelvoToggleChip* photos_ = nullptr;
  KelvoToggleChip* videos_ = nullptr;
  QWidget* viewToggle_ = nullptr;
  QLabel* empty_ = nullptr;
  BrowseSelection* selection_ = nullptr;
  BrowseList* list_ = nullptr;
  KelvoFastScroller* fast_ = nullptr;
};

}  // namespace kelvo
