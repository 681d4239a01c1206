// The selection tick of a tile: a white-rimmed circle, primary with a white
// check mark while selected, dim black and empty otherwise.
#pragma once

#include "controls/control.h"

namespace kelvo {

class SelectTick final : public KitControl {
  Q_OBJECT
 public:
  explicit SelectTick(bool selected, double size = 28, QWidget* parent = nullptr);
  void setSelected(bool selected);
  bool selected() const { return selected_; }
  QSize sizeHint() const override;

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  bool selected_;
  double size_;
};

}  // namespace kelvo
