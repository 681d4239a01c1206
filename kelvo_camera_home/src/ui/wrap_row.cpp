#include "ui/wrap_row.h"

#include <algorithm>

namespace kelvo {

WrapRow::WrapRow(int gap, QWidget* parent) : QWidget(parent), gap_(gap) {
  setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
}

void WrapRow::add(QWidget* child) {
  child->setParent(this);
  children_.push_back(child);
  // One row until the first resize tells the width: as high as its highest
  // child. Only the new child is asked (asking every child at each add
  // would cost a row of many chips many text measures).
  oneRowHeight_ = std::max(oneRowHeight_, child->sizeHint().height());
  setFixedHeight(oneRowHeight_);
}

std::vector<QSize> WrapRow::hints() const {
  std::vector<QSize> sizes;
  sizes.reserve(children_.size());
  for (QWidget* child : children_) sizes.push_back(child->sizeHint());
  return sizes;
}

int WrapRow::place(int width, const std::vector<QSize>& sizes, bool move) const {
  int y = 0;
  std::size_t first = 0;
  while (first < sizes.size()) {
    // As many as fit on this row (at least one).
    std::size_t end = first;
    int used = 0, rowHeight = 0;
    while (end < sizes.size()) {
      const QSize size = sizes[end];
      const int next = used + (end > first ? gap_ : 0) + size.width();
      if (end > first && next > width) break;
      used = next;
      rowHeight = std::max(rowHeight, size.height());
      ++end;
    }
    if (move) {
      int x = std::max(0, (width - used) / 2);
      for (std::size_t i = first; i < end; ++i) {
        const QSize size = sizes[i];
        children_[i]->setGeometry(x, y + (rowHeight - size.height()) / 2, size.width(), size.height());
        x += size.width() + gap_;
      }
    }
    y += rowHeight + (end < sizes.size() ? gap_ : 0);
    first = end;
  }
  return y;
}

int WrapRow::heightForWidth(int width) const { return place(width, hints(), false); }

QSize WrapRow::sizeHint() const {
  const std::vector<QSize> sizes = hints();
  int width = 0;
  for (const QSize& size : sizes) width += size.width() + gap_;
  return QSize(std::max(0, width - gap_), place(std::max(1, width - gap_), sizes, false));
}

void WrapRow::resizeEvent(QResizeEvent*) {
  const int height = place(width(), hints(), true);
  if (height != minimumHeight()) setFixedHeight(height);
}

}  // namespace kelvo
