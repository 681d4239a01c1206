/*
 * Lets screen readers hear the slider's own text as its value, while the number, range and step
 * still come from the slider. The first SpokenSlider constructed registers a factory with Qt,
 * which then calls it to make the accessible object for a slider.
 */
#include "ui/spoken_slider.h"

#include <QAccessible>
#include <QAccessibleValueInterface>
#include <QAccessibleWidget>

namespace kelvo {
namespace {

class SpokenSliderAccessible final : public QAccessibleWidget, public QAccessibleValueInterface {
 public:
  explicit SpokenSliderAccessible(SpokenSlider* slider) : QAccessibleWidget(slider, QAccessible::Slider) {}

  // Qt reaches the value interface only through this call. The cast matters because the second
  // base class sits at another address than the object itself.
  void* interface_cast(QAccessible::InterfaceType type) override {
    if (type == QAccessible::ValueInterface) return static_cast<QAccessibleValueInterface*>(this);
    return QAccessibleWidget::interface_cast(type);
  }
  QString text(QAccessible::Text kind) const override {
    if (kind == QAccessible::Value) return slider()->spokenValue();
    return QAccessibleWidget::text(kind);
  }
  QVariant currentValue() const override { return slider()->value(); }
  // Goes through setValue(), so a change made by a screen reader emits valueChanged just as a drag
  // does.
  void setCurrentValue(const QVariant& value) override { slider()->setValue(value.toInt()); }
  QVariant maximumValue() const override { return slider()->maximum(); }
  QVariant minimumValue() const override { return slider()->minimum(); }
  QVariant minimumStepSize() const override { return slider()->singleStep(); }

 private:
  SpokenSlider* slider() const { return static_cast<SpokenSlider*>(widget()); }
};

// Returning null for other classes lets Qt go on to its other factories.
QAccessibleInterface* spokenSliderInterface(const QString& className, QObject* object) {
  if (className != QLatin1String(SpokenSlider::staticMetaObject.className())) return nullptr;
  auto* slider = qobject_cast<SpokenSlider*>(object);
  return slider ? new SpokenSliderAccessible(slider) : nullptr;
}

}  // namespace

SpokenSlider::SpokenSlider(Qt::Orientation orientation, std::function<QString(int)> spoken, QWidget* parent)
    : QSlider(orientation, parent), spoken_(std::move(spoken)) {
  // A static initialiser runs once, so further sliders do not install the factory again.
  static const bool installed = [] {
    QAccessible::installFactory(&spokenSliderInterface);
    return true;
  }();
  (void)installed;
}

}  // namespace kelvo
