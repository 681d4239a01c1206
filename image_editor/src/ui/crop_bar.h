// The crop editor's bottom bar: the ratios in order, a quarter turn, the
// mirror and a reset.
#pragma once

#include "image_editor_config.h"

#include <QWidget>

class QButtonGroup;

namespace kelvo {

class CropBar : public QWidget {
  Q_OBJECT
 public:
  CropBar(const ImageEditorConfig& config, QWidget* parent = nullptr);
  void setRatioIndex(int index);

 signals:
  void ratioChosen(int index);
  void rotate();
  void flip();
  void reset();

 private:
  QButtonGroup* ratios_;
};

}  // namespace kelvo
