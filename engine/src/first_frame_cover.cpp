#include "first_frame_cover.h"

#include <QEvent>
#include <QPaintEvent>
#include <QPainter>

namespace kelvo::engine {

FirstFrameCover::FirstFrameCover(QWidget* view, QImage frame) : QWidget(view), frame_(std::move(frame)) {
  setObjectName(QStringLiteral("KelvoFirstFrameCover"));
  setAttribute(Qt::WA_OpaquePaintEvent);
  setAttribute(Qt::WA_NoSystemBackground);
  setAttribute(Qt::WA_TransparentForMouseEvents);
  setFocusPolicy(Qt::NoFocus);
  setGeometry(view->rect());
  raise();
  view->installEventFilter(this);
  show();
}

void FirstFrameCover::paintEvent(QPaintEvent* event) {
  QPainter painter(this);
  // What the window puts under a view that leaves parts unpainted.
  painter.fillRect(event->rect(), palette().window());
  painter.drawImage(event->rect(), frame_, QRectF(QPointF(event->rect().topLeft()) * frame_.devicePixelRatio(),
                                                   QSizeF(event->rect().size()) * frame_.devicePixelRatio()));
  // Shown once: after this paint the view paints itself.
  deleteLater();
}

bool FirstFrameCover::eventFilter(QObject* watched, QEvent* event) {
  // Another size: the picture no longer fits.
  if (watched == parent() && event->type() == QEvent::Resize) {
    hide();
    deleteLater();
  }
  return false;
}

}  // namespace kelvo::engine
