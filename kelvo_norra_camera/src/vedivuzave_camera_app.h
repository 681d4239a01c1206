// The application object: the title, the themes, the navigator and the
// first page, filling the engine's view. It has no state of its own.
#pragma once

#include <QWidget>

namespace kelvo {

class VedivUzaveCameraApp final : public QWidget {
  Q_OBJECT
 public:
  static constexpr const char* kTitle = "Kelvo Norra Camera";

  // Builds the application inside `view` (a window of its own when null).
  static VedivUzaveCameraApp* run(QWidget* view);

 private:
  explicit VedivUzaveCameraApp(QWidget* parent);
};

}  // namespace kelvo
