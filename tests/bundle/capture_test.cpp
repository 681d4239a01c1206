// One photo's whole road through the program under a real X server: the
// first start opens the capture screen on the synthetic camera, a click on
// the shutter takes the photo, the review keeps it, the close button leads
// back, and the photo lies in the camera folder, in the stored roll and on
// the home screen.
#include "bundle_copy.h"
#include "program.h"
#include "screen_search.h"
#include "test_support.h"
#include "x_session.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImageReader>
#include <QRegularExpression>

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <optional>

namespace kelvo::testing {
namespace {

constexpr auto kPatience = std::chrono::seconds(30);

// The synthetic camera's test picture has bars of pure colours that no
// screen of the program draws.
const QColor kBarGreen(0, 255, 0), kBarMagenta(255, 0, 255), kBarCyan(0, 255, 255);
const QColor kWhite(255, 255, 255), kBlack(0, 0, 0);

bool showsTestPicture(const QImage& shot, int least) {
  return pixelsNear(shot, kBarGreen) > least && pixelsNear(shot, kBarMagenta) > least &&
         pixelsNear(shot, kBarCyan) > least;
}

// The shutter: a white disc in a white ring, centred in the bottom bar.
// Found as the longest white run down the middle column of the lower half.
std::optional<QPoint> shutterCentre(const QImage& shot) {
  const int x = shot.width() / 2;
  int best = 0, bestEnd = 0, run = 0;
  for (int y = shot.height() / 2; y < shot.height(); ++y) {
    run = closeTo(shot.pixelColor(x, y), kWhite, 30) ? run + 1 : 0;
    if (run > best) best = run, bestEnd = y;
  }
  if (best < 40) return std::nullopt;  // a 58 disc, less where it is cut
  const int y = bestEnd - best / 2;
  const std::optional<QRect> across = boundsNear(shot, kWhite, QRect(x - 45, y, 90, 1), 30);
  if (!across) return std::nullopt;
  return QPoint(across->center().x(), y);
}

// The review's "Save & take another": the left one of the two filled
// buttons that share the row under the photo, found as the longest run of
// rows in the lower half that are mostly of the one colour (neither black
// nor white) seen a quarter of the way across.
std::optional<QPoint> saveAndTakeAnother(const QImage& shot) {
  const int x = shot.width() / 4;
  int best = 0, bestEnd = 0, run = 0;
  for (int y = shot.height() / 2; y < shot.height(); ++y) {
    const QColor fill = shot.pixelColor(x, y);
    const bool filled = !closeTo(fill, kBlack) && !closeTo(fill, kWhite) &&
                        pixelsNear(shot, fill, QRect(0, y, shot.width(), 1)) > shot.width() * 3 / 4;
    run = filled ? run + 1 : 0;
    if (run > best) best = run, bestEnd = y;
  }
  if (best < 20) return std::nullopt;
  return QPoint(x, bestEnd - best / 2);
}

// The capture screen's close button: the white cross at the left end of
// the top bar, left of the title.
std::optional<QPoint> closeButton(const QImage& shot) {
  const QRect corner(0, 0, 160, 90);
  const std::optional<QRect> white = boundsNear(shot, kWhite, corner, 30);
  if (!white) return std::nullopt;
  const std::optional<QRect> cross = boundsNear(shot, kWhite, QRect(white->left(), 0, 18, corner.height()), 30);
  if (!cross) return std::nullopt;
  return cross->center();
}

// The photos in `folder`.
QStringList photosIn(const QString& folder) {
  QStringList paths;
  for (const QString& name : QDir(folder).entryList({QStringLiteral("*.jpg")}, QDir::Files)) {
    paths << folder + '/' + name;
  }
  return paths;
}

TEST(Bundle, APhotoTakenWithTheCameraIsKeptInTheRollAndShownOnTheHomeScreen) {
  XSession x;
  ASSERT_TRUE(x.ok());
  BundleCopy bundle;
  // A first start (no last use): the capture screen opens by itself. The
  // review waits for a choice.
  const QString support = QStringLiteral("/.local/share/Kelvo Norra/Kelvo Norra Camera");
  const auto prepare = [&support](const QString& home) {
    QDir().mkpath(home + QStringLiteral("/Pictures"));
    QDir().mkpath(home + support);
    QFile store(home + support + QStringLiteral("/preferences.json"));
    store.open(QIODevice::WriteOnly);
    store.write(QByteArray("{\"camera.afterPhoto\": \"ask\"}"));
  };
  Program program(x, bundle.program(), {}, {}, prepare, {QStringLiteral("KELVO_CAMERA_SYNTHETIC=1")});
  const QString folder = program.home() + QStringLiteral("/Pictures/Kelvo Norra");
  const QString preferences = program.home() + support + QStringLiteral("/preferences.json");
  const auto window = waitForWindow(x);
  ASSERT_TRUE(window) << "no window titled " << kTitle.toStdString();

  // The live preview, with the shutter under it.
  QImage shot;
  std::optional<QPoint> shutter;
  const bool live = waitUntil(
      [&] {
        shot = x.grab(*window);
        return !shot.isNull() && showsTestPicture(shot, 5000) && (shutter = shutterCentre(shot)).has_value();
      },
      kPatience);
  saveShot(shot, QStringLiteral("capture_preview.png"));
  ASSERT_TRUE(live) << "no live preview with a shutter";

  ASSERT_TRUE(x.click(*window, shutter->x(), shutter->y()));
  std::optional<QPoint> save;
  const bool reviewing = waitUntil(
      [&] {
        shot = x.grab(*window);
        return !shot.isNull() && !shutterCentre(shot) && (save = saveAndTakeAnother(shot)).has_value() &&
               showsTestPicture(shot, 5000);
      },
      kPatience);
  saveShot(shot, QStringLiteral("capture_review.png"));
  ASSERT_TRUE(reviewing) << "the photo review did not show";

  ASSERT_TRUE(x.click(*window, save->x(), save->y()));
  // Kept: the file is in the camera folder and the preview is back.
  const bool kept = waitUntil(
      [&] {
        shot = x.grab(*window);
        return photosIn(folder).size() == 1 && shutterCentre(shot).has_value();
      },
      kPatience);
  saveShot(shot, QStringLiteral("capture_after_save.png"));
  ASSERT_TRUE(kept) << "no photo in " << folder.toStdString();

  const std::optional<QPoint> close = closeButton(shot);
  ASSERT_TRUE(close) << "no close button";
  ASSERT_TRUE(x.click(*window, close->x(), close->y()));
  // The home screen: light, with the photo's card.
  const bool home = waitUntil(
      [&] {
        shot = x.grab(*window);
        return !shot.isNull() && pixelsNear(shot, kWhite) > shot.width() * shot.height() / 4 &&
               !shutterCentre(shot) && showsTestPicture(shot, 300);
      },
      kPatience);
  saveShot(shot, QStringLiteral("capture_home.png"));
  EXPECT_TRUE(home) << "the home screen does not show the photo";

  // The file at the camera's full size (the preview is smaller).
  const QStringList photos = photosIn(folder);
  ASSERT_EQ(photos.size(), 1);
  EXPECT_TRUE(QRegularExpression(QStringLiteral("^Kelvo \\d{4}-\\d\\d-\\d\\d \\d\\d\\.\\d\\d\\.\\d\\d\\.jpg$"))
                  .match(QFileInfo(photos.first()).fileName())
                  .hasMatch())
      << photos.first().toStdString();
  QImageReader reader(photos.first());
  EXPECT_EQ(reader.format(), "jpeg");
  EXPECT_EQ(reader.size(), QSize(1920, 1080));
  // The stored roll lists it.
  nlohmann::json roll;
  EXPECT_TRUE(waitUntil([&] { return (roll = storedRoll(preferences)).size() == 1; }, kPatience)) << roll.dump();
  if (roll.size() == 1) {
    EXPECT_EQ(roll[0].value("path", ""), photos.first().toStdString());
    EXPECT_EQ(roll[0].value("kind", ""), "photo");
    EXPECT_EQ(roll[0].value("mime", ""), "image/jpeg");
  }

  x.requestClose(*window);
  EXPECT_EQ(program.exitCode(), 0);
}

}  // namespace
}  // namespace kelvo::testing
