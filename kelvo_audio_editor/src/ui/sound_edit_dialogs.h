// The sound editor's two slider dialogs: one number on a stepped slider
// (its line reads prompt: value), and the bass-and-treble pair.
#pragma once

#include <QString>
#include <QWidget>

#include <qcoro/qcorotask.h>

#include <functional>
#include <optional>
#include <utility>

namespace kelvo {

struct SliderNumberQuestion {
  int divisions = 1;
  std::function<QString(double)> label;
  QString title;
  QString prompt;
  double max = 1;
  double min = 0;
  double initial = 0;
};

// The slider's value after "Apply"; nothing after "Cancel" or dismissing.
QCoro::Task<std::optional<double>> askSliderNumber(QWidget* context, SliderNumberQuestion question);

// (bass, treble) in dB after "Apply"; nothing after "Cancel" or dismissing.
QCoro::Task<std::optional<std::pair<double, double>>> askBassTreble(QWidget* context);

}  // namespace kelvo
