// A chosen tile's frame in selection mode: a fill of the primary colour at
// 25 % and a primary border 3 wide, corners rounded at 8, over the tile
// without taking its touches. A frame made for an entry chosen just now
// fades in within 120 ms; one made again for an entry chosen before (the
// tiles are made afresh as the selection changes or the list scrolls)
// shows at once.
#pragma once

#include <QWidget>

namespace kelvo {

class Ticker;

class SelectionFrame final : public QWidget {
  Q_OBJECT
 public:
  static constexpr int kFadeMs = 120;

  SelectionFrame(bool fadeIn, QWidget* parent);

  // 0 to 1: how far the frame has faded in.
  double opacity() const { return opacity_; }

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  static constexpr int kStepMs = 15;
  Ticker* ticker_ = nullptr;
  int elapsedMs_ = 0;
  double opacity_ = 1;
};

}  // namespace kelvo
