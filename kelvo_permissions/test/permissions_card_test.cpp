#include "permissions_card.h"

#include "test_support.h"

#include <gtest/gtest.h>

namespace kelvo {
namespace {

TEST(KelvoAccess, LabelsAndDefaultReasons) {
  EXPECT_EQ(accessLabel(KelvoAccess::camera), "Camera");
  EXPECT_EQ(accessDefaultReason(KelvoAccess::camera), "Taking photos and videos.");
  EXPECT_EQ(accessLabel(KelvoAccess::microphone), "Microphone");
  EXPECT_EQ(accessDefaultReason(KelvoAccess::microphone), "Sound for videos and voice notes.");
}

// The desktop has no settings page of the app's: the card is an empty view
// with nothing to press, and asking for the page answers no.
TEST(KelvoPermissionsCard, IsAnEmptyViewOnTheDesktopWhereNoSettingsPageOpens) {
  QWidget window;
  auto* card = new KelvoPermissionsCard(QStringLiteral("camera.settings.permissions"),
                                        {{KelvoAccess::camera, QStringLiteral("Taking photos and videos.")},
                                         {KelvoAccess::microphone, QStringLiteral("Sound for videos.")}},
                                        QMargins(), &window);
  window.show();
  EXPECT_FALSE(card->shown());
  EXPECT_EQ(card->sizeHint(), QSize(0, 0));
  EXPECT_EQ(card->size(), QSize(0, 0));
  EXPECT_TRUE(card->findChildren<QWidget*>().isEmpty());
  EXPECT_EQ(card->permissions().size(), 2u);
  EXPECT_EQ(KelvoPermissions::hasAppSettingsPage(), false);
  EXPECT_FALSE(kelvo::testing::run(KelvoPermissions::openAppSettings()));
}

}  // namespace
}  // namespace kelvo
