// The kit's modal bottom sheet: rises from the bottom of the window on the
// root navigator, up to the window's full height when its content needs
// it, top corners rounded 24, and closes with nothing on a tap on the
// dimmed area above it, on Escape or when dragged down.
//
//   auto picking = kelvoSheet<int>(this, [] { return new PickerContent; });
//   std::optional<int> picked = co_await std::move(picking);
//   closeRouteOf(row, 3);   // from inside the sheet
#pragma once

#include "navigation/routes.h"

#include <QWidget>

#include <qcoro/qcorotask.h>

#include <any>
#include <functional>
#include <optional>

namespace kelvo {

// The sheet's surface: the drag handle (when asked for) and the content.
class KelvoSheetSurface final : public QWidget {
  Q_OBJECT
 public:
  KelvoSheetSurface(QWidget* content, bool dragHandle, QWidget* parent = nullptr);
  QWidget* content() const { return content_; }
  bool hasDragHandle() const { return dragHandle_; }

  bool hasHeightForWidth() const override { return true; }
  int heightForWidth(int width) const override;
  QSize sizeHint() const override;

 protected:
  void paintEvent(QPaintEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;

 private:
  QWidget* content_;
  bool dragHandle_;
  std::optional<QPoint> pressedAt_;
  int restTop_ = 0;
};

// The sheet's route: the surface at the bottom of the window, at most 640
// wide and centred.
class SheetRoute final : public PopupRoute {
  Q_OBJECT
 public:
  explicit SheetRoute(PageBuilder builder);
  QRect contentPlacement(const QRect& area, const QWidget& content) const override;
};

QCoro::Task<std::any> showKelvoSheet(const QWidget* context, std::function<QWidget*()> builder, bool dragHandle);

template <class T>
QCoro::Task<std::optional<T>> kelvoSheet(const QWidget* context, std::function<QWidget*()> builder,
                                         bool dragHandle = false) {
  auto shown = showKelvoSheet(context, std::move(builder), dragHandle);
  std::any answer = co_await std::move(shown);
  if (const T* value = std::any_cast<T>(&answer)) co_return T(*value);
  co_return std::nullopt;
}

}  // namespace kelvo
