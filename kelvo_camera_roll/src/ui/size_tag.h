// The file-size label laid over a picture: the item's size for people
// (formatBytes) in white on a translucent grey box; no room at all when the
// size cannot be read.
#pragma once

#include <QLabel>
#include <QPixmap>

namespace kelvo {

class CameraEntry;

class SizeTag final : public QLabel {
  Q_OBJECT
 public:
  explicit SizeTag(const CameraEntry& entry, QWidget* parent = nullptr);
  // Shows the size of another entry.
  void setEntry(const CameraEntry& entry);

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  QPixmap rendered_;  // the tag as drawn at its size
  bool noSize_ = false;  // hidden since the size could not be read
};

}  // namespace kelvo
