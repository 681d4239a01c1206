#include "always_scrollbar.h"

#include "route.h"

#include <QCalendarWidget>

#include <algorithm>
#include <vector>

namespace kelvo {

namespace {

std::vector<std::type_index>& barlessTypes() {
  static auto* types =
      new std::vector<std::type_index>{std::type_index(typeid(NoScrollbars)), std::type_index(typeid(QCalendarWidget))};
  return *types;
}

}  // namespace

void AppScrollBehavior::addBarlessType(std::type_index type) {
  auto& types = barlessTypes();
  if (std::find(types.begin(), types.end(), type) == types.end()) types.push_back(type);
}

bool AppScrollBehavior::barless(const QWidget* context) const {
  if (context == nullptr) return false;
  // 1. Pop-up routes other than dialogs and the kit's sheets, and Qt's own
  //    pop-up windows (menus, drop-down lists, completions).
  if (const Route* route = Route::of(context); route != nullptr && route->kind() == Route::Kind::Popup) return true;
  if (context->window() != nullptr && context->window()->windowType() == Qt::Popup) return true;
  // 2. An ancestor of exactly one of the barless types, nearest first.
  const auto& types = barlessTypes();
  for (const QWidget* w = context; w != nullptr; w = w->parentWidget()) {
    if (std::find(types.begin(), types.end(), std::type_index(typeid(*w))) != types.end()) return true;
  }
  return false;
}

}  // namespace kelvo
