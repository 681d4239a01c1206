// The item pager of the taken items: one card per page, remembered while
// open with the id of the page shown.
#include "ui/taken_items.h"

#include "ui/browse_lists.h"
#include "ui/item_pager.h"
#include "ui/taken_card.h"

#include "services/camera_browse.h"
#include "services/camera_roll.h"

#include "services/media_facts.h"

#include "background.h"
#include "navigator.h"
#include "ui/media_viewer.h"

#include "still_shown.h"

namespace kelvo {
namespace {

// The details line of the viewer: the taken time and, when given, the size.
QString detailsOf(const QDateTime& taken, std::optional<std::int64_t> size) {
  QString text = TakenCard::takenText(taken);
  if (size) text += QStringLiteral(" · ") + formatBytes(*size);
  return text;
}

}  // namespace

std::vector<CameraEntry> TakenItems::allEntries() const {
  const CameraRoll::Items items = roll_.items();
  // Null items give an empty list.
  return items ? rollEntries(*items) : std::vector<CameraEntry>{};
}

QCoro::Task<void> TakenItems::openEntry(CameraEntry entry) {
  if (!screen_) co_return;
  std::vector<CameraEntry> list = openList();
  int start = -1;
  // The place is found by id in a copy of the list: with a, b and c, opening c starts at 2. An
  // entry that is not in it is shown alone, at 0.
  for (std::size_t i = 0; i < list.size(); ++i)
    if (list[i].id() == entry.id()) {
      start = int(i);
      break;
    }
  if (start < 0) {
    list = {entry};
    start = 0;
  }
  Json screen = {{"s", "open"}, {"id", entry.id().toStdString()}};
  QPointer<QWidget> context = screen_;
  auto showing = remembered(std::move(screen), [this, context, list, start]() -> QCoro::Task<void> {
    return openNow(this, context, list, start);
  });
  co_await std::move(showing);
}

QCoro::Task<void> TakenItems::openNow(TakenItems* taken, QPointer<QWidget> context, std::vector<CameraEntry> list,
                                      int start) {
  auto shown = stillShown(taken);
  Navigator* navigator = context ? Navigator::of(context) : nullptr;
  if (!navigator) co_return;
  // The remembered screen is the last one opened: this pager's.
  std::shared_ptr<Json> remembered = taken->openScreens_.back();
  // Set only once a navigator is found, so the early return above cannot leave it true.
  taken->pagerOpen_ = true;
  auto pushing = navigator->push(std::make_unique<PageRoute>([taken, list, start, remembered, shown] {
    return new ItemPager(*taken, list, start, [taken, list, remembered, shown](int index) {
      if (!shown) return;
      (*remembered)["id"] = list.at(std::size_t(index)).id().toStdString();
      taken->keepScreens();
    });
  }));
  (void)co_await std::move(pushing);
  if (shown) taken->pagerOpen_ = false;
}

QCoro::Task<void> TakenItems::fullScreen(CameraItem item, bool own) {
  if (!screen_) co_return;
  const QString id = CameraEntry::idOf(item);
  // Behind the viewer's Edit control while the item's editor is there.
  const auto editOf = [this](const CameraItem& each) -> std::function<void()> {
    if (!hasEditor(each.kind())) return {};
    // The action holds its own copy of the item, since it runs long after the loop below has moved
    // on.
    return [this, each] { startLogged(edit(each), "camera"); };
  };
  std::vector<ViewableMedia> items;
  int start = -1;
  for (const CameraEntry& entry : openList()) {
    if (entry.kind() == CameraKind::audio) continue;
    const CameraItem& each = entry.item();
    // Counts in items and not in the list, because sounds are left out: for a photo, a sound and a
    // video, opening the video gives 1, not 2.
    if (start < 0 && entry.id() == id) start = int(items.size());
    const bool video = entry.kind() == CameraKind::video;
    items.push_back({each.path(), video, each.name(), each.mime(),
                     detailsOf(each.takenAt(), MediaFacts::instance().fileSize(each.path())),
                     video ? std::function<void()>() : editOf(each)});
  }
  // An item the list does not show is viewed alone.
  if (start < 0) {
    // The neighbours gathered above are dropped, so there is nothing to page to. The size is left
    // out of the details, and an Edit control is offered only for an item of the roll's own, as
    // told by `own`.
    start = 0;
    items = {{item.path(), item.kind() == CameraKind::video, item.name(), item.mime(),
              detailsOf(item.takenAt(), std::nullopt), own ? editOf(item) : std::function<void()>()}};
  }
  // Unlike the record of openEntry(), this one carries path, name and mime beside the id, as the
  // item may be one that the list does not show.
  Json screen = {{"s", "full"}, {"path", item.path().toStdString()}, {"own", own}, {"id", id.toStdString()},
                 {"name", item.name().toStdString()}, {"mime", item.mime().toStdString()}};
  QPointer<QWidget> context = screen_;
  auto showing = remembered(std::move(screen), [context, items, start]() -> QCoro::Task<void> {
    return MediaViewerPage::open(context, items, {.start = start});
  });
  co_await std::move(showing);
}

}  // namespace kelvo
