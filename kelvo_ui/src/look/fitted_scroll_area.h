// A vertical scroll area that asks for the whole height of its content at
// a width (so a dialog or sheet grows with its content, also when the
// content grows while shown) and scrolls when it is given less.
#pragma once

#include <QMargins>
#include <QScrollArea>

namespace kelvo {

class FittedScrollArea final : public QScrollArea {
  Q_OBJECT
 public:
  // `content` is taken over; `padding` lies around it inside the scrolling.
  explicit FittedScrollArea(QWidget* content, QMargins padding = {}, QWidget* parent = nullptr);

  bool hasHeightForWidth() const override { return true; }
  int heightForWidth(int width) const override;
  QSize sizeHint() const override;
  QSize minimumSizeHint() const override;

 protected:
  bool viewportEvent(QEvent* event) override;

 private:
  QMargins padding_;
};

}  // namespace kelvo
