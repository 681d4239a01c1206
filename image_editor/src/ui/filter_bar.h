// The filter editor's bottom bar: a row of the preset looks, each shown on
// a small sample of the picture; a tap picks it at once.
#pragma once

#include "image_editor_config.h"

#include <QWidget>

class QButtonGroup;

namespace kelvo {

class FilterBar : public QWidget {
  Q_OBJECT
 public:
  FilterBar(const ImageEditorConfig& config, QWidget* parent = nullptr);
  void setSample(const QImage& picture);
  void setFilter(const QString& id);

 signals:
  void filterChosen(QString id);

 private:
  QButtonGroup* buttons_;
  QStringList ids_;
};

}  // namespace kelvo
