// The emphasised pill button: PopSurface, a stadium with a primary-to-
// tertiary gradient and a shadow, and PopButton, a glyph (or a spinner while
// busy) and a bold label on it. Without a callback, or while busy, the
// button is drawn disabled (a flat grey surface) and ignores taps.
#pragma once

#include "controls/control.h"

#include <QColor>
#include <QVariantAnimation>

#include <functional>
#include <optional>
#include <utility>

class QLabel;
class QHBoxLayout;

namespace kelvo {

struct ColorScheme;
class KelvoBusyDot;

class PopSurface final : public TapArea {
  Q_OBJECT
 public:
  PopSurface(QWidget* child, std::function<void()> onTap, double elevation, QWidget* parent = nullptr);
  void setTap(std::function<void()> onTap);
  // The gradient's two colours.
  static std::pair<QColor, QColor> colours(const ColorScheme& scheme, bool enabled);
  QWidget* child() const { return child_; }

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  void updateShadow();
  QWidget* child_;
  double elevation_;
  QVariantAnimation shadow_;
};

class PopButton final : public KitControl {
  Q_OBJECT
 public:
  struct Params {
    QString label;
    std::optional<QString> icon;
    std::function<void()> onPressed;
    bool busy = false;
    bool compact = false;
    bool expand = false;
  };
  explicit PopButton(Params params, QWidget* parent = nullptr);

  bool isActive() const { return params_.onPressed && !params_.busy; }
  PopSurface* surface() const { return surface_; }
  // The spinner while busy, else null; the glyph label, else null.
  KelvoBusyDot* spinner() const { return spinner_; }
  QLabel* glyph() const { return glyph_; }
  QLabel* label() const { return label_; }
  // The padding around the row: left, top, right, bottom.
  static QMargins paddingFor(bool compact, bool leading);

 private:
  Params params_;
  PopSurface* surface_;
  KelvoBusyDot* spinner_ = nullptr;
  QLabel* glyph_ = nullptr;
  QLabel* label_;
};

}  // namespace kelvo
