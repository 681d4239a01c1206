// One action of a camera roll item: shown as a tile on the item's card and
// as an item of the browse section's hold menu.
#pragma once

#include <QColor>
#include <QString>

#include <functional>

namespace kelvo {

struct ItemAction {
  QString icon;
  QColor colour;
  QString label;
  std::function<void()> onTap;  // none: unavailable for now
  bool destructive = false;
};

}  // namespace kelvo
