// A labelled tool button: the glyph over a small label, at least 56 wide.
// Without a callback it is greyed and ignores taps.
#pragma once

#include "controls/control.h"

namespace kelvo {

class KelvoToolButton final : public TapArea {
  Q_OBJECT
 public:
  KelvoToolButton(QString icon, QString label, std::function<void()> onTap, QWidget* parent = nullptr);
  void setTap(std::function<void()> onTap);
  // The glyph's and label's colour in the current state.
  QColor foreground() const;
  QSize sizeHint() const override;

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  QString icon_;
  QString label_;
};

}  // namespace kelvo
