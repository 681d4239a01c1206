/*
 * Places items left to right at their size hints and starts a new run when the next one does not
 * fit. Measuring and placing share arrange(), so the height reported for a width matches what
 * setGeometry() then lays out.
 */
#include "look/wrap_layout.h"

#include <QWidget>

#include <algorithm>

namespace kelvo {

WrapLayout::WrapLayout(QWidget* parent, int spacing, int runSpacing)
    : QLayout(parent), spacing_(spacing), runSpacing_(runSpacing) {
  setContentsMargins(0, 0, 0, 0);
}

// The layout owns its items until takeAt() hands one to the caller, who must then delete it.
WrapLayout::~WrapLayout() {
  for (QLayoutItem* item : items_) delete item;
}

void WrapLayout::addItem(QLayoutItem* item) { items_.push_back(item); }

QLayoutItem* WrapLayout::itemAt(int index) const {
  return index >= 0 && index < count() ? items_[std::size_t(index)] : nullptr;
}

QLayoutItem* WrapLayout::takeAt(int index) {
  if (index < 0 || index >= count()) return nullptr;
  QLayoutItem* item = items_[std::size_t(index)];
  items_.erase(items_.begin() + index);
  return item;
}

QSize WrapLayout::sizeHint() const {
  int width = 0;
  for (const QLayoutItem* item : items_)
    if (!item->isEmpty()) width += item->sizeHint().width() + spacing_;
  // Takes off the spacing after the last item; the clamp covers a layout with nothing visible.
  return QSize(std::max(0, width - spacing_), heightForWidth(std::max(0, width - spacing_)));
}

QSize WrapLayout::minimumSize() const {
  QSize size;
  for (const QLayoutItem* item : items_)
    if (!item->isEmpty()) size = size.expandedTo(item->minimumSize());
  return size;
}

int WrapLayout::heightForWidth(int width) const { return arrange(QRect(0, 0, width, 0), false); }

void WrapLayout::setGeometry(const QRect& rect) {
  QLayout::setGeometry(rect);
  arrange(rect, true);
}

int WrapLayout::arrange(const QRect& rect, bool apply) const {
  int x = rect.x();
  int y = rect.y();
  int runHeight = 0;
  for (QLayoutItem* item : items_) {
    if (item->isEmpty()) continue;
    const QSize hint = item->sizeHint();
    // right() is x + width - 1, hence the + 1: widths 40 and 60 with spacing 8 fit exactly in 108.
    // The first item of a run is never wrapped, even if too wide.
    if (x > rect.x() && x + hint.width() > rect.right() + 1) {
      x = rect.x();
      y += runHeight + runSpacing_;
      runHeight = 0;
    }
    if (apply) item->setGeometry(QRect(QPoint(x, y), hint));
    x += hint.width() + spacing_;
    runHeight = std::max(runHeight, hint.height());
  }
  return y + runHeight - rect.y();
}

}  // namespace kelvo
