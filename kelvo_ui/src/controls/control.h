// The base of the kit's self-painting controls: repaints when the theme
// changes, and a press layer for tap areas (drawn while pressed and
// enabled; disabled tap areas ignore taps and draw no layer).
#pragma once

#include <QAbstractButton>
#include <QPainterPath>
#include <QTimer>
#include <QWidget>

#include <functional>

#include "theme_controller.h"

class QLabel;

namespace kelvo {

struct TextStyle;

class KitControl : public QWidget {
  Q_OBJECT
 public:
  explicit KitControl(QWidget* parent = nullptr);
};

// A tap area: calls its callback on a click, and its long-press callback
// when a press is held 500 ms (or on a context-menu click), which is then
// not also a tap. With neither callback it is disabled.
class TapArea : public QAbstractButton {
  Q_OBJECT
 public:
  static constexpr int kLongPressMs = 500;

  explicit TapArea(QWidget* parent = nullptr);

  void setOnTap(std::function<void()> onTap);
  void setOnLongPress(std::function<void()> onLongPress);
  bool hasCallback() const { return static_cast<bool>(onTap_); }
  bool hasLongPress() const { return static_cast<bool>(onLongPress_); }
  // The shape of the press layer (the whole rectangle when unset).
  void setInkShape(std::function<QPainterPath(const QRectF&)> shape) { inkShape_ = std::move(shape); }

 protected:
  void paintEvent(QPaintEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void contextMenuEvent(QContextMenuEvent* event) override;
  // Paints the press layer in the on-surface colour over the area.
  void paintInk(QPainter& painter) const;

 private:
  void react();

  std::function<void()> onTap_;
  std::function<void()> onLongPress_;
  std::function<QPainterPath(const QRectF&)> inkShape_;
  QTimer* hold_ = nullptr;  // made with the long-press callback
  bool held_ = false;
};

// Gives a label (any widget drawing text) a text style's font and a text
// colour; a colour of the theme follows every switch of the theme.
void styleLabel(QWidget* label, const TextStyle& style, const ThemeColour& colour);
// Gives `label` the icon font at `size` and a colour (a glyph by name).
void styleGlyph(QWidget* label, int size, const ThemeColour& colour);
// Gives a label's text its colour, following the theme as above.
void colourText(QWidget* label, const ThemeColour& colour);
// Fills a widget's background with a colour, following the theme as above.
void fillBackground(QWidget* widget, const ThemeColour& colour);

// A rounded-rectangle shape, and a pill (stadium) shape, for press layers.
QPainterPath roundedShape(const QRectF& box, double radius);
QPainterPath pillShape(const QRectF& box);

}  // namespace kelvo
