// A wheel turned over a widget as the window system delivers it: a
// spontaneous event through the application, so the focus a wheel gives
// and the passing on to the parents happen as for a user's wheel.
#pragma once

#include <QApplication>
#include <QWheelEvent>
#include <QWidget>
#include <QtTest/qtestspontaneevent.h>

namespace kelvo::testing {

// `notches` turns at the middle of `target`; positive scrolls down.
inline void turnWheel(QWidget* target, int notches) {
  const QPointF at = QRectF(target->rect()).center();
  for (int turn = 0; turn < std::abs(notches); ++turn) {
    QWheelEvent wheel(at, QPointF(target->mapToGlobal(at.toPoint())), QPoint(), QPoint(0, notches > 0 ? -120 : 120),
                      Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
    QSpontaneKeyEvent::setSpontaneous(&wheel);
    qApp->notify(target, &wheel);
  }
}

}  // namespace kelvo::testing
