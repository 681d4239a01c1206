// The camera's entrance to its trash bin: the app bar's trash button with
// the bin's count as a badge (the tooltip "Trash", or "Trash, " and the
// count), and the opening of the trash screen on the roll's bin.
#pragma once

#include "icon_button.h"

#include <qcoro/qcorotask.h>

namespace kelvo {

class KelvoTrash;

class CameraTrashButton final : public IconButton {
  Q_OBJECT
 public:
  // The button of `bin` (the camera roll's when null).
  explicit CameraTrashButton(KelvoTrash* bin = nullptr, QWidget* parent = nullptr);
  // The count shown: the bin's, 0 until it was listed once.
  int count() const;

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  void refresh();
  KelvoTrash* bin_;
};

// Opens the trash screen on the camera roll's bin; completes when it closes.
QCoro::Task<void> openCameraTrash(QWidget* context, KelvoTrash* bin = nullptr);

inline const char* const kCameraTrashCaption =
    "Deleted photos, videos and recordings are kept here 30 days, then go for good. Tap one to look at it; Put back "
    "lists it again.";

}  // namespace kelvo
