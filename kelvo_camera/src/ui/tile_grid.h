// A grid of square tiles at most `maxTile` wide with `gap` between them in
// both directions and `margin` round them, as many to a line as fit; its
// height follows its width.
#pragma once

#include <QWidget>

#include <vector>

namespace kelvo {

class TileGrid final : public QWidget {
  Q_OBJECT
 public:
  TileGrid(int maxTile, int gap, int margin, QWidget* parent = nullptr);
  void setTiles(std::vector<QWidget*> tiles);

  // The columns and the tile side for a width.
  struct Plan {
    int columns;
    double side;
  };
  Plan plan(int width) const;

  bool hasHeightForWidth() const override { return true; }
  int heightForWidth(int width) const override;
  QSize sizeHint() const override;

 protected:
  void resizeEvent(QResizeEvent* event) override;

 private:
  void place();
  int maxTile_;
  int gap_;
  int margin_;
  std::vector<QWidget*> tiles_;
};

}  // namespace kelvo
