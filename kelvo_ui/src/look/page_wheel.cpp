#include "look/page_wheel.h"

#include <QAbstractScrollArea>
#include <QAbstractSlider>
#include <QAbstractSpinBox>
#include <QApplication>
#include <QComboBox>
#include <QScrollBar>
#include <QWheelEvent>

#include <vector>

namespace kelvo {
namespace {

bool takesWheelToChange(const QObject* object) {
  // A scroll area's own scroll bars keep the wheel.
  if (qobject_cast<const QScrollBar*>(object) != nullptr) return false;
  return qobject_cast<const QComboBox*>(object) != nullptr || qobject_cast<const QAbstractSlider*>(object) != nullptr ||
         qobject_cast<const QAbstractSpinBox*>(object) != nullptr;
}

// The scroll areas that hold `widget`, the nearest first.
std::vector<QAbstractScrollArea*> areasAbove(const QWidget* widget) {
  std::vector<QAbstractScrollArea*> areas;
  for (QWidget* above = widget->parentWidget(); above != nullptr; above = above->parentWidget()) {
    if (auto* area = qobject_cast<QAbstractScrollArea*>(above)) areas.push_back(area);
  }
  return areas;
}

// Scrolls the nearest of `areas` that can still move the wheel's way.
void scrollNearest(const std::vector<QAbstractScrollArea*>& areas, const QWheelEvent& wheel) {
  for (QAbstractScrollArea* area : areas) {
    QWidget* viewport = area->viewport();
    QWheelEvent scroll(viewport->mapFromGlobal(wheel.globalPosition()), wheel.globalPosition(), wheel.pixelDelta(),
                       wheel.angleDelta(), wheel.buttons(), wheel.modifiers(), wheel.phase(), wheel.inverted(),
                       wheel.source(), wheel.pointingDevice());
    scroll.ignore();
    QCoreApplication::sendEvent(viewport, &scroll);
    if (scroll.isAccepted()) return;
  }
}

class PageWheel final : public QObject {
 public:
  using QObject::QObject;

  bool eventFilter(QObject* watched, QEvent* event) override {
    const QEvent::Type type = event->type();
    if (type != QEvent::Wheel && type != QEvent::Show) return false;
    if (!watched->isWidgetType() || !takesWheelToChange(watched)) return false;
    auto* control = static_cast<QWidget*>(watched);
    if (type == QEvent::Show) {
      // The wheel would give it the focus before it arrives.
      if (control->focusPolicy() == Qt::WheelFocus) control->setFocusPolicy(Qt::StrongFocus);
      return false;
    }
    if (control->hasFocus()) return false;
    // Outside any scroll area the wheel changes nothing: a value moves only
    // where the user gave it the focus.
    scrollNearest(areasAbove(control), *static_cast<QWheelEvent*>(event));
    event->accept();
    return true;
  }
};

PageWheel*& installed() {
  static PageWheel* filter = nullptr;
  return filter;
}

}  // namespace

void installPageWheel() {
  if (installed() != nullptr || QCoreApplication::instance() == nullptr) return;
  installed() = new PageWheel(QCoreApplication::instance());
  QCoreApplication::instance()->installEventFilter(installed());
}

bool pageWheelInstalled() { return installed() != nullptr; }

}  // namespace kelvo
