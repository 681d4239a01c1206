#include "look/page_wheel.h"

#include <QAbstractScrollArea>
#include <QAbstractSlider>
#include <QAbstractSpinBox>
#include <QApplication>
#include <QComboBox>
#include <QScrollBar>
#include <QWheelEvent>

namespace kelvo {
namespace {

const char* const kWheelScrollsPage = "kelvoWheelScrollsPage";

bool takesWheelToChange(const QObject* object) {
  // A page's own scroll bars keep the wheel.
  if (qobject_cast<const QScrollBar*>(object) != nullptr) return false;
  return qobject_cast<const QComboBox*>(object) != nullptr || qobject_cast<const QAbstractSlider*>(object) != nullptr ||
         qobject_cast<const QAbstractSpinBox*>(object) != nullptr;
}

// The nearest scroll area above `widget` when a marked page holds it.
QAbstractScrollArea* pageOf(const QWidget* widget) {
  QAbstractScrollArea* nearest = nullptr;
  for (QWidget* above = widget->parentWidget(); above != nullptr; above = above->parentWidget()) {
    auto* area = qobject_cast<QAbstractScrollArea*>(above);
    if (area == nullptr) continue;
    if (nearest == nullptr) nearest = area;
    if (area->property(kWheelScrollsPage).toBool()) return nearest;
  }
  return nullptr;
}

class PageWheel final : public QObject {
 public:
  using QObject::QObject;

  bool eventFilter(QObject* watched, QEvent* event) override {
    const QEvent::Type type = event->type();
    if (type != QEvent::Wheel && type != QEvent::Show) return false;
    if (!takesWheelToChange(watched)) return false;
    auto* control = static_cast<QWidget*>(watched);
    QAbstractScrollArea* page = pageOf(control);
    if (page == nullptr) return false;
    if (type == QEvent::Show) {
      // The wheel would give it the focus before it arrives.
      if (control->focusPolicy() == Qt::WheelFocus) control->setFocusPolicy(Qt::StrongFocus);
      return false;
    }
    if (control->hasFocus()) return false;
    const auto* wheel = static_cast<QWheelEvent*>(event);
    QWidget* viewport = page->viewport();
    QWheelEvent scroll(viewport->mapFromGlobal(wheel->globalPosition()), wheel->globalPosition(), wheel->pixelDelta(),
                       wheel->angleDelta(), wheel->buttons(), wheel->modifiers(), wheel->phase(), wheel->inverted(),
                       wheel->source(), wheel->pointingDevice());
    QCoreApplication::sendEvent(viewport, &scroll);
    event->accept();
    return true;
  }
};

}  // namespace

void wheelScrollsPage(QAbstractScrollArea* area) {
  if (area == nullptr || QCoreApplication::instance() == nullptr) return;
  static PageWheel* filter = nullptr;
  if (filter == nullptr) {
    filter = new PageWheel;
    QCoreApplication::instance()->installEventFilter(filter);
  }
  area->setProperty(kWheelScrollsPage, true);
}

}  // namespace kelvo
