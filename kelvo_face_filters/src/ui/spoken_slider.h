// A slider whose accessible value is a text of its own ("56 percent")
// rather than the bare number, so screen readers say what the user set.
#pragma once

#include <QSlider>

#include <functional>

namespace kelvo {

class SpokenSlider final : public QSlider {
  Q_OBJECT
 public:
  // `spoken` turns the slider's value into the text said for it.
  SpokenSlider(Qt::Orientation orientation, std::function<QString(int)> spoken, QWidget* parent = nullptr);
  QString spokenValue() const { return spoken_(value()); }

 private:
  std::function<QString(int)> spoken_;
};

}  // namespace kelvo
