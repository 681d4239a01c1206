// The browse list's road through the whole program under a real X server: a
// roll of 5,000 small photos in the compact grid, turned with the mouse
// wheel and jumped through with the fast scroller along the window's right
// edge. The newest photos are green and the oldest magenta, so the screenshots
// tell which end of the roll is in view; the pictures decoding and showing
// after each move tells that the program keeps up.
#include "bundle_copy.h"
#include "program.h"
#include "screen_search.h"
#include "test_support.h"
#include "x_session.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QImage>

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <optional>

namespace kelvo::testing {
namespace {

constexpr auto kPatience = std::chrono::seconds(90);
constexpr int kItems = 5000;
constexpr int kOldest = 400;  // the magenta ones at the roll's end
const QString kSupport = QStringLiteral("/.local/share/Kelvo Norra/Kelvo Norra Camera");
const QString kFolder = QStringLiteral("/Pictures/Kelvo Norra");
const QColor kNewer(20, 200, 80);   // a vivid green, no colour of the screens
const QColor kOlder(240, 60, 200);  // magenta

// The roll, newest first: one photo every three hours back from June 2024.
bool writeRoll(const QString& home) {
  const QString folder = home + kFolder;
  QDir().mkpath(folder);
  const QByteArray newer = jpegOf(kNewer, QSize(48, 36)), older = jpegOf(kOlder, QSize(48, 36));
  const QDateTime newest(QDate(2024, 6, 1), QTime(9, 0), Qt::UTC);
  nlohmann::json roll = nlohmann::json::array();
  for (int i = 0; i < kItems; ++i) {
    const QDateTime at = newest.addSecs(-3 * 3600LL * i);
    const QString name = at.toString(QStringLiteral("'Kelvo 'yyyy-MM-dd HH.mm.ss'.jpg'"));
    QFile file(folder + QLatin1Char('/') + name);
    if (!file.open(QIODevice::WriteOnly) || file.write(i >= kItems - kOldest ? older : newer) <= 0) return false;
    roll.push_back(rollItem(file.fileName(), "photo", "image/jpeg", at.toString(Qt::ISODateWithMs).toUtf8().constData()));
  }
  // The compact grid.
  return storeRollForHome(home, roll, {{"camera.compact", true}});
}

// Enough of a colour to be a few whole tiles, not a stray pixel.
bool shows(const QImage& shot, QColor colour) { return pixelsNear(shot, colour) > 3 * 40 * 40; }

TEST(Bundle, AFiveThousandPhotoRollScrollsByWheelAndFastScroller) {
  XSession x;
  ASSERT_TRUE(x.ok());
  BundleCopy bundle;
  const auto prepare = [](const QString& home) { ASSERT_TRUE(writeRoll(home)); };
  Program program(x, bundle.program(), {}, {}, prepare, {QStringLiteral("KELVO_CAMERA_SYNTHETIC=1")});
  const auto window = waitForWindow(x);
  ASSERT_TRUE(window) << "no window titled " << kTitle.toStdString();
  const WindowGeometry size = x.geometry(*window);

  // The newest photos' tiles come first; none of the oldest.
  QImage shot;
  const bool first = waitUntil(
      [&] {
        shot = x.grab(*window);
        return !shot.isNull() && shows(shot, kNewer);
      },
      kPatience);
  saveShot(shot, QStringLiteral("browse_first.png"));
  ASSERT_TRUE(first) << "no tiles of the newest photos";
  EXPECT_FALSE(shows(shot, kOlder));

  // The wheel turns the page: the first row of tiles moves up.
  const int top = boundsNear(shot, kNewer, shot.rect())->top();
  ASSERT_GT(top, 0);
  ASSERT_TRUE(x.wheel(*window, size.width / 2, size.height * 2 / 3, 10));
  const bool turned = waitUntil(
      [&] {
        shot = x.grab(*window);
        const std::optional<QRect> tiles = shot.isNull() ? std::nullopt : boundsNear(shot, kNewer, shot.rect());
        return tiles && tiles->top() < top;
      },
      kPatience);
  saveShot(shot, QStringLiteral("browse_wheel.png"));
  ASSERT_TRUE(turned) << "the wheel did not move the list";

  // Dragged along the right edge down to the bottom: the list's end, the
  // oldest photos, decoded and drawn.
  ASSERT_TRUE(x.drag(*window, size.width - 10, size.height / 3, size.width - 10, size.height - 4));
  const bool atEnd = waitUntil(
      [&] {
        shot = x.grab(*window);
        return !shot.isNull() && shows(shot, kOlder);
      },
      kPatience);
  saveShot(shot, QStringLiteral("browse_end.png"));
  ASSERT_TRUE(atEnd) << "the fast scroller did not reach the oldest photos";

  // And back up to the middle: newer photos again, none of the oldest.
  ASSERT_TRUE(x.drag(*window, size.width - 10, size.height - 4, size.width - 10, size.height / 2));
  const bool back = waitUntil(
      [&] {
        shot = x.grab(*window);
        return !shot.isNull() && shows(shot, kNewer) && !shows(shot, kOlder);
      },
      kPatience);
  saveShot(shot, QStringLiteral("browse_middle.png"));
  EXPECT_TRUE(back) << "the fast scroller did not bring the list back to its middle";

  x.requestClose(*window);
  EXPECT_EQ(program.exitCode(), 0);
}

}  // namespace
}  // namespace kelvo::testing
