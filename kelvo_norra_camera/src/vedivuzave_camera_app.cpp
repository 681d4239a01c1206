#include "vedivuzave_camera_app.h"

#include "engine_binding.h"
#include "look/always_scrollbar.h"
#include "look/page_wheel.h"
#include "look/theme.h"
#include "navigation/nav_buttons.h"
#include "navigator.h"
#include "overlay_host.h"
#include "png_file.h"
#include "selfie/thumb_loupe.h"
#include "theme_controller.h"
#include "tooltips.h"
#include "ui/camera_page.h"

#include <QDir>
#include <QLocale>
#include <QVBoxLayout>

namespace kelvo {

VedivUzaveCameraApp::VedivUzaveCameraApp(QWidget* parent) : QWidget(parent) {
  setObjectName(QStringLiteral("VedivUzaveCameraApp"));
  setWindowTitle(QString::fromLatin1(kTitle));
  // US English only.
  QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));

  // Light and dark themes from the seed; the desktop's setting picks one.
  ThemeController& themes = ThemeController::instance();
  themes.setThemes(AppTheme::light(), AppTheme::dark());
  themes.followSystem();
  // Tooltips in the kit's look (they are also the hints), scrollbars by
  // the application's scroll behaviour, and the wheel over every scroll
  // area scrolling it rather than the control under the pointer.
  Tooltips::install();
  ScrollBehavior::install(std::make_unique<AppScrollBehavior>());
  installPageWheel();

  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  // The navigator, reached through the history's key; the history observes it.
  navigator_ = new Navigator(nullptr, &NavHistory::navigatorKey());
  navigator_->addObserver(&NavHistory::instance());
  // The whole view sits in the touch-and-hold loupe.
  layout->addWidget(new KelvoHoldLoupe(navigator_, std::chrono::milliseconds(500), this));
  // One overlay host for the window: pop-up routes, banners, tooltips, loupe.
  OverlayHost::install(this);
  // The camera home screen first, with the application icon on its
  // Capture button (no picture when the asset is missing).
  const QPixmap icon = appIcon();
  (void)navigator_->push(std::make_unique<PageRoute>([icon] { return new CameraPage(icon); },
                                                     RouteSettings{QStringLiteral("/"), {}}));
}

QPixmap VedivUzaveCameraApp::appIcon() {
  EngineContext* context = EngineBinding::context();
  if (!context) return {};
  return QPixmap::fromImage(readPngFile(QDir(context->assetsFolder()).filePath(QStringLiteral("icon/app_icon.png"))));
}

VedivUzaveCameraApp* VedivUzaveCameraApp::run(QWidget* view) {
  auto* app = new VedivUzaveCameraApp(view);
  if (view != nullptr) {
    if (view->layout() != nullptr) view->layout()->addWidget(app);
  } else {
    app->resize(1280, 720);
  }
  app->show();
  return app;
}

}  // namespace kelvo
