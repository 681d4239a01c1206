#include "fitted_scroll_area.h"

#include <QEvent>
#include <QScrollBar>
#include <QVBoxLayout>

namespace kelvo {

FittedScrollArea::FittedScrollArea(QWidget* content, QMargins padding, QWidget* parent)
    : QScrollArea(parent), padding_(padding) {
  setFrameShape(QFrame::NoFrame);
  setWidgetResizable(true);
  setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  setFocusPolicy(Qt::NoFocus);
  setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Preferred);
  auto* holder = new QWidget;
  holder->setAutoFillBackground(false);
  auto* layout = new QVBoxLayout(holder);
  layout->setContentsMargins(padding);
  layout->setSpacing(0);
  layout->addWidget(content);
  setWidget(holder);
  // Whatever is behind the area (a dialog's or a sheet's surface) shows
  // through it.
  viewport()->setAutoFillBackground(false);
  holder->setAutoFillBackground(false);
}

int FittedScrollArea::heightForWidth(int width) const {
  const QWidget* holder = widget();
  if (holder == nullptr) return 0;
  const int h = holder->hasHeightForWidth() ? holder->heightForWidth(width) : holder->sizeHint().height();
  return h + frameWidth() * 2;
}

QSize FittedScrollArea::sizeHint() const {
  const QWidget* holder = widget();
  const int width = holder != nullptr ? holder->sizeHint().width() : 0;
  return QSize(width, heightForWidth(width));
}

QSize FittedScrollArea::minimumSizeHint() const { return QSize(0, 0); }

// The content's size hint changed (it asks the viewport, which has no
// layout, to lay out again): the area's own hint follows it, so the layout
// around the area, and the pop-up it lies in, give it the new height.
bool FittedScrollArea::viewportEvent(QEvent* event) {
  if (event->type() == QEvent::LayoutRequest) updateGeometry();
  return QScrollArea::viewportEvent(event);
}

}  // namespace kelvo
