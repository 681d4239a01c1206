// The item pager of the taken items: one card per page, remembered while
// open with the id of the page shown.
#include "ui/taken_items.h"

#include "ui/item_pager.h"

#include "services/camera_browse.h"
#include "services/camera_roll.h"

#include "navigator.h"
#include "still_shown.h"

namespace kelvo {

std::vector<CameraEntry> TakenItems::allEntries() const {
  std::vector<CameraEntry> entries;
  for (const CameraItem& item : *roll_.items()) {
    // A dual recording is listed once, by its back half.
    if (item.side() == QStringLiteral("front") && roll_.pairOf(item)) continue;
    entries.push_back(CameraEntry::roll(item));
  }
  return entries;
}

QCoro::Task<void> TakenItems::openEntry(CameraEntry entry) {
  if (!screen_) co_return;
  std::vector<CameraEntry> list = openList();
  int start = -1;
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

}  // namespace kelvo
