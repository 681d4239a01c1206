// A page showing one of each of the kit's controls, in the current theme.
#pragma once

#include <QWidget>

namespace kelvo {

class GalleryPage final : public QWidget {
 public:
  explicit GalleryPage(QWidget* parent = nullptr);
};

}  // namespace kelvo
