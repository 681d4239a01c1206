// The selfie light's slider panel over the preview: the tone row (only
// with a tone callback and the light on) and the level row.
#pragma once

#include <QSlider>
#include <QWidget>

#include <functional>

namespace kelvo {

class LightSlider final : public QWidget {
  Q_OBJECT
 public:
  struct Params {
    double level = 0;
    std::function<void(double)> onLevel;
    double tone = 0;
    std::function<void(double)> onTone;
  };

  explicit LightSlider(QWidget* parent = nullptr);
  void setParams(Params params);

  QSlider* levelSlider() const { return level_; }
  QSlider* toneSlider() const { return tone_; }
  QWidget* toneRow() const { return toneRow_; }

  // A tone within 0.05 of white is white.
  static double snapTone(double tone);
  // The sliders' accessible values.
  static QString levelText(double level);
  static QString toneText(double tone);

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  void sync();
  Params params_;
  QWidget* toneRow_;
  QSlider* tone_;
  QSlider* level_;
  bool syncing_ = false;
};

}  // namespace kelvo
