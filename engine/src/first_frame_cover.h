// The first frame, kept on the view until the view paints itself: the frame
// is drawn while the window is hidden, and without this the window, once
// shown, would stay blank until the whole view had been painted again for
// the screen. The cover is opaque, so the paint that shows the window puts
// only this picture on the screen; it takes no input, and it goes (and the
// view then paints itself) right after that paint, or as soon as the view
// changes size.
#pragma once

#include <QImage>
#include <QWidget>

namespace kelvo::engine {

class FirstFrameCover final : public QWidget {
 public:
  // Over the whole of `view`, which owns it; `frame` is the view drawn, at
  // the view's size.
  FirstFrameCover(QWidget* view, QImage frame);

 protected:
  void paintEvent(QPaintEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  QImage frame_;
};

}  // namespace kelvo::engine
