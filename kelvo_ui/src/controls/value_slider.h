// A stepped slider with its value written over the thumb: a band 22 high
// holding the label centred over the thumb, then the slider with 24 of
// padding at each side. Without a change callback it is disabled and the
// label is greyed.
#pragma once

#include "controls/control.h"

#include <QSlider>

#include <functional>

namespace kelvo {

class KelvoValueSlider final : public KitControl {
  Q_OBJECT
 public:
  struct Params {
    double value = 0;
    double max = 1;
    int divisions = 1;
    std::function<void(double)> onChanged;
    std::function<QString(double)> text;
    std::function<QString(double)> semanticFormatter;
  };
  explicit KelvoValueSlider(Params params, QWidget* parent = nullptr);

  // The owner's new value (and the callback, which may be none).
  void setValue(double value);
  double value() const { return shown_; }
  QString labelText() const;
  QSlider* slider() const { return slider_; }
  bool active() const { return static_cast<bool>(params_.onChanged); }

  // The thumb's fraction for a value: v / max clamped to 0..1, 0 when max
  // is not above 0.
  static double fraction(double value, double max);
  // The left edge of the label's 120-wide box over a slider `width` wide.
  static double labelLeft(double fraction, double width);

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  void sync();
  Params params_;
  double shown_ = 0;
  QSlider* slider_;
};

}  // namespace kelvo
