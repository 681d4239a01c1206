// The first page shown until the camera home screen takes its place.
#pragma once

#include <QWidget>

namespace kelvo {

class StartPage final : public QWidget {
  Q_OBJECT
 public:
  explicit StartPage(QWidget* parent = nullptr);
};

}  // namespace kelvo
