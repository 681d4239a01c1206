// The tune editor's bottom bar: the adjustments and one slider for the
// chosen one; every move of the slider is a new tune at once.
#pragma once

#include "image_editor_config.h"
#include "model/picture_look.h"

#include <QWidget>

class QButtonGroup;
class QSlider;

namespace kelvo {

class TuneBar : public QWidget {
  Q_OBJECT
 public:
  explicit TuneBar(QWidget* parent = nullptr);
  void setTune(const TuneSettings& tune);
  const TuneSettings& tune() const { return tune_; }

 signals:
  void tuneChanged(TuneSettings tune);

 private:
  void choose(int index);

  QButtonGroup* controls_;
  QSlider* slider_;
  TuneSettings tune_;
  int chosen_ = 0;
};

}  // namespace kelvo
