/*
 * Lays tiles out in equal columns. plan() derives columns and side from a width, and both the
 * height and the placing use it, so they agree.
 */
#include "ui/tile_grid.h"

#include <cmath>

namespace kelvo {

TileGrid::TileGrid(int maxTile, int gap, int margin, QWidget* parent)
    : QWidget(parent), maxTile_(maxTile), gap_(gap), margin_(margin) {
  QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Preferred);
  policy.setHeightForWidth(true);
  setSizePolicy(policy);
}

// The grid owns its tiles and deletes the old ones later, so a widget from the previous set must
// not be passed in again.
void TileGrid::setTiles(std::vector<QWidget*> tiles) {
  for (QWidget* tile : tiles_) tile->deleteLater();
  tiles_ = std::move(tiles);
  for (QWidget* tile : tiles_) {
    tile->setParent(this);
    tile->show();
  }
  place();
  updateGeometry();
}

// Rounding the columns up keeps the side within maxTile_. With tiles of 200, a gap of 8 and a
// margin of 12, width 640 gives 3 columns of 200, and 650 gives 4 of 150.5.
TileGrid::Plan TileGrid::plan(int width) const {
  const double inner = std::max(1, width - 2 * margin_);
  const int columns = std::max(1, int(std::ceil((inner + gap_) / double(maxTile_ + gap_))));
  return {columns, (inner - gap_ * (columns - 1)) / columns};
}

int TileGrid::heightForWidth(int width) const {
  if (tiles_.empty()) return 2 * margin_;
  const Plan p = plan(width);
  // Rounds up: 7 tiles in 3 columns take 3 lines.
  const int lines = int((tiles_.size() + p.columns - 1) / p.columns);
  return int(std::ceil(2 * margin_ + lines * p.side + (lines - 1) * gap_));
}

QSize TileGrid::sizeHint() const { return QSize(640, heightForWidth(640)); }

void TileGrid::resizeEvent(QResizeEvent*) { place(); }

void TileGrid::place() {
  const Plan p = plan(width());
  for (std::size_t i = 0; i < tiles_.size(); ++i) {
    const int column = int(i % p.columns);
    const int line = int(i / p.columns);
    const double x = margin_ + column * (p.side + gap_);
    const double y = margin_ + line * (p.side + gap_);
    // The side is rounded down so that tiles do not grow into the gap.
    tiles_[i]->setGeometry(int(std::round(x)), int(std::round(y)), int(std::floor(p.side)), int(std::floor(p.side)));
  }
  setMinimumHeight(heightForWidth(width()));
}

}  // namespace kelvo
