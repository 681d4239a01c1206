// The browse half of the home screen: the "Search / Browse Media" card with
// the Photos and Videos switches, the view toggle and the filter row, and
// under it the roll's entries, grouped by day when sorted by date, in a
// list that makes widgets only for the rows in view. It keeps the scroll
// place by taken time ("camera.home.browse.scrollDate", brought back once at
// the next start) and stamps when it was last seen
// ("camera.home.browse.lastSeen").
#pragma once

#include "json_files.h"
#include "services/camera_browse.h"
#include "ui/camera_filters.h"

#include <QDateTime>
#include <QObject>
#include <QPointer>

#include <qcoro/qcorotask.h>

#include <optional>
#include <set>
#include <vector>

class QAbstractButton;
class QLabel;
class QScrollArea;

namespace kelvo {

class BrowseList;
class KelvoFastScroller;
class KelvoFilterChip;
class KelvoPanel;
class KelvoToggleChip;
class TakenItems;
class TakenCard;
class Preferences;

class MediaBrowsing final : public QObject {
  Q_OBJECT
 public:
  static inline const QString kFoldId = QStringLiteral("camera.home.browse");
  static inline const QString kScrollDateKey = QStringLiteral("camera.home.browse.scrollDate");
  static inline const QString kLastSeenKey = QStringLiteral("camera.home.browse.lastSeen");

  // The section inside `scroller`, whose content column gets the card and
  // the list from the page.
  MediaBrowsing(TakenItems& taken, Preferences& store, QScrollArea* scroller);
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
  std::vector<CameraEntry> openList() const { return visibleEntries(); }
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
  // hold opens the entry's menu ("Open", "Select many" and its actions).
  bool selecting() const { return selection_.has_value(); }
  // The chosen entries in the order they were chosen.
  const std::vector<CameraEntry>& selected() const;
  bool isSelected(const QString& id) const;
  void tapped(const CameraEntry& entry);
  QCoro::Task<void> held(CameraEntry entry);
  void toggleSelected(const CameraEntry& entry);
  // Selection mode with `entries` chosen; none leaves it.
  void setSelection(std::optional<std::vector<CameraEntry>> entries);
  // Asks, then moves the chosen entries to the trash one after another,
  // with an Undo that puts them back in the same order.
  QCoro::Task<void> deleteSelected();
  // The bar over the list while selecting.
  QWidget* selectionBar() const { return selectionBar_; }

  // Keeps the taken time at the top of the view and stamps the time seen.
  void keepScroll();
  // Rebuilds from the roll, the settings and the filters.
  void rebuild();

 private:
  QWidget* cardContent();
  QWidget* filterRow();
  void restoreScrollWhenReady();
  void jumpBack();
  void stampSeen();
  static QCoro::Task<void> pick(MediaBrowsing* self, int which);
  void readStored();
  QWidget* makeSelectionBar();
  void updateSelectionBar();
  QWidget* tileOf(const CameraEntry& entry, QWidget* parent);

  TakenItems& taken_;
  Preferences& store_;
  QPointer<QScrollArea> scroller_;
  std::vector<CameraKind> kinds_{CameraKind::photo, CameraKind::video};
  CameraFilters filters_;
  std::vector<CameraEntry> dated_;
  std::vector<CameraEntry> shown_;
  std::optional<std::vector<CameraEntry>> selection_;
  std::set<QString> chosenIds_;  // the ids in selection_, for lookups
  std::set<QString> framed_;     // chosen entries whose frame has faded in
  std::optional<std::int64_t> scrollDate_;
  bool scrollRestored_ = false;
  QDateTime seenAt_ = QDateTime::currentDateTime();

  KelvoPanel* card_ = nullptr;
  QWidget* content_ = nullptr;
  QWidget* filterHolder_ = nullptr;
  QWidget* filterRow_ = nullptr;
  KelvoToggleChip* photos_ = nullptr;
  KelvoToggleChip* videos_ = nullptr;
  QWidget* viewToggle_ = nullptr;
  QLabel* empty_ = nullptr;
  QWidget* selectionBar_ = nullptr;
  QLabel* selectedCount_ = nullptr;
  QAbstractButton* allNone_ = nullptr;
  QAbstractButton* deleteSelected_ = nullptr;
  BrowseList* list_ = nullptr;
  KelvoFastScroller* fast_ = nullptr;
};

}  // namespace kelvo
