// A colour choice: a disc of the colour (or a glyph on a plain disc for a
// swatch without colour) with its ring and check mark, and the label under
// it; 60 wide, one tap target. Without a callback it is disabled.
#pragma once

#include "controls/control.h"

#include <QColor>
#include <QVariantAnimation>

#include <functional>
#include <optional>

namespace kelvo {

class KelvoColourSwatch final : public TapArea {
  Q_OBJECT
 public:
  struct Params {
    QString label;
    std::optional<QColor> colour;
    bool selected = false;
    std::function<void()> onTap;
    QString icon;
    double size = 44;
  };
  explicit KelvoColourSwatch(Params params, QWidget* parent = nullptr);
  void setSelected(bool selected);
  bool selected() const { return params_.selected; }

  // The check mark's colour on a colour: white on a dark one, black on a
  // light one.
  static QColor checkOn(const QColor& colour);
  // The ring's width and colour.
  struct Ring {
    double width;
    QColor colour;
  };
  Ring ring() const;

  QSize sizeHint() const override;

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  Params params_;
  double selectedLevel_;
  QVariantAnimation animation_;
};

}  // namespace kelvo
