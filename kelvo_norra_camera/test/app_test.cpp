// The application object offscreen: its theme, navigator, history, overlay
// host and first page. Writes app_start.png to the build folder.
#include "look/always_scrollbar.h"
#include "look/page_wheel.h"
#include "look/theme.h"
#include "navigation/nav_buttons.h"
#include "navigator.h"
#include "overlay_host.h"
#include "theme_controller.h"
#include "vedivuzave_camera_app.h"

#include <QDir>

#include <gtest/gtest.h>

namespace kelvo {
namespace {

// Starts the application through run, as main does, then follows one page being pushed and popped.
// The checks on the first page come before the push, since they expect exactly one route.
TEST(VedivUzaveCameraApp, UsesTheKitsThemeNavigatorHistoryAndOverlayWithTheCameraPageFirst) {
  qunsetenv("DBUS_SESSION_BUS_ADDRESS");  // no bus: the light theme
  // With no view the application is a parentless window of 1280 by 720, so the test has to delete
  // it at the end.
  VedivUzaveCameraApp* app = VedivUzaveCameraApp::run(nullptr);
  ASSERT_NE(app, nullptr);
  Navigator* navigator = app->navigator();
  EXPECT_EQ(NavHistory::navigatorKey().currentNavigator(), navigator);
  EXPECT_EQ(NavHistory::navigatorKey().debugLabel(), QStringLiteral("kelvo app"));
  // An assertion rather than an expectation, because the next lines use the current route.
  ASSERT_EQ(navigator->routes().size(), 1u);
  EXPECT_EQ(navigator->current()->content()->objectName(), QStringLiteral("CameraPage"));
  EXPECT_NE(OverlayHost::of(navigator->current()->content()), nullptr);
  EXPECT_NE(dynamic_cast<const AppScrollBehavior*>(ScrollBehavior::installed()), nullptr);
  EXPECT_TRUE(pageWheelInstalled());
  EXPECT_EQ(ThemeController::instance().current().scheme.primary, AppTheme::light().scheme.primary);

  // The history observes the application's navigator.
  (void)navigator->push(std::make_unique<PageRoute>([] { return new QWidget; }));
  // The popped page can be gone forward to only if the history was told of the navigator's
  // changes, which shows that it observes it.
  navigator->pop();
  EXPECT_TRUE(NavHistory::instance().canForward());

  // After the pop the current route is the camera page again, so this reads its background.
  EXPECT_EQ(navigator->current()->content()->palette().color(QPalette::Window), AppTheme::light().pageBackground);
  EXPECT_EQ(app->font().families().constFirst(), QStringLiteral("Roboto"));
  app->grab().save(QDir(QStringLiteral(KELVO_TEST_OUTPUT)).filePath(QStringLiteral("app_start.png")));
  delete app;
}

}  // namespace
}  // namespace kelvo
