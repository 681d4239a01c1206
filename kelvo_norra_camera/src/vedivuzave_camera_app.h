// The application object: the title, the themes (light and dark, following
// the desktop's setting with a 200-millisecond change), the tooltips, the
// scroll behaviour, the navigator (with NavHistory as its observer and key),
// the window's overlay host and the first page, filling the engine's view.
// It has no state of its own.
#pragma once

#include <QPixmap>
#include <QWidget>

namespace kelvo {

class Navigator;

class VedivUzaveCameraApp final : public QWidget {
  Q_OBJECT
 public:
  static constexpr const char* kTitle = "Kelvo Norra Camera";

  // Builds the application inside `view` (a window of its own when null).
  static VedivUzaveCameraApp* run(QWidget* view);

  Navigator* navigator() const { return navigator_; }

  // The application icon, "assets/icon/app_icon.png" of the engine's assets.
  static QPixmap appIcon();

 private:
  explicit VedivUzaveCameraApp(QWidget* parent);
  Navigator* navigator_ = nullptr;
};

}  // namespace kelvo
