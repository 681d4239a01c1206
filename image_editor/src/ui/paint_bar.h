// The paint editor's bottom bar: its modes in order, the colours and the
// width.
#pragma once

#include "image_editor_config.h"

#include <QWidget>

class QButtonGroup;
class QSlider;

namespace kelvo {

class PaintBar : public QWidget {
  Q_OBJECT
 public:
  PaintBar(const ImageEditorConfig& config, QWidget* parent = nullptr);
  void setMode(PaintMode mode);
  void setColour(const QColor& colour);
  void setWidthValue(double width);

 signals:
  void modeChosen(PaintMode mode);
  void colourChosen(QColor colour);
  void widthChosen(double width);

 private:
  QButtonGroup* modes_;
  QButtonGroup* colours_;
  QSlider* width_;
  std::vector<PaintMode> modeList_;
  std::vector<QColor> colourList_;
};

QString paintModeLabel(PaintMode mode, const ImageEditorTexts& texts);

}  // namespace kelvo
