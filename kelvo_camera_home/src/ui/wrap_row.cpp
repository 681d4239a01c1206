#include "ui/wrap_row.h"

namespace kelvo {

WrapRow::WrapRow(int gap, QWidget* parent) : QWidget(parent), gap_(gap) {
  setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
}

void WrapRow::add(QWidget* child) {
  child->setParent(this);
  children_.push_back(child);
  // One row until the first resize tells the width.
  setFixedHeight(sizeHint().height());
}

int WrapRow::place(int width, bool move) const {
  int y = 0;
  std::size_t first = 0;
  while (first < children_.size()) {
    // As many as fit on this row (at least one).
    std::size_t end = first;
    int used = 0, rowHeight = 0;
    while (end < children_.size()) {
      const QSize size = children_[end]->sizeHint();
      const int next = used + (end > first ? gap_ : 0) + size.width();
      if (end > first && next > width) break;
      used = next;
      rowHeight = std::max(rowHeight, size.height());
      ++end;
    }
    if (move) {
      int x = std::max(0, (width - used) / 2);
      for (std::size_t i = first; i < end; ++i) {
        const QSize size = children_[i]->sizeHint();
        children_[i]->setGeometry(x, y + (rowHeight - size.height()) / 2, size.width(), size.height());
        x += size.width() + gap_;
      }
    }
    y += rowHeight + (end < children_.size() ? gap_ : 0);
    first = end;
  }
  return y;
}

int WrapRow::heightForWidth(int width) const { return place(width, false); }

QSize WrapRow::sizeHint() const {
  int width = 0;
  for (QWidget* child : children_) width += child->sizeHint().width() + gap_;
  return QSize(std::max(0, width - gap_), place(std::max(1, width - gap_), false));
}

void WrapRow::resizeEvent(QResizeEvent*) {
  const int height = place(width(), true);
  if (height != minimumHeight()) setFixedHeight(height);
}

}  // namespace kelvo
