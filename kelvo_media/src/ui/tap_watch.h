// Calls back on a tap of a widget: a left press and release inside it, the
// release no farther from the press than the desktop's drag distance. A
// drag over the widget (of the page it lies on, snapping back or not) is no
// tap. The watch only looks: the press and release still go on to the
// widget and the page under it, whose drag they may start.
#pragma once

#include <QObject>
#include <QPointF>

#include <functional>
#include <optional>

class QWidget;

namespace kelvo {

class TapWatch final : public QObject {
 public:
  // Watches `widget` for as long as it lives (the watch is its child).
  static TapWatch* watch(QWidget* widget, std::function<void()> onTap);

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  TapWatch(QWidget* widget, std::function<void()> onTap);

  QWidget* widget_;
  std::function<void()> onTap_;
  std::optional<QPointF> pressedAt_;
};

}  // namespace kelvo
