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
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QImageReader>
#include <QProcess>
#include <QRegularExpression>

#include <functional>

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <chrono>
#include <memory>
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

// The shutter under a live preview.
std::optional<QPoint> liveShutter(const QImage& shot) {
  return showsTestPicture(shot, 5000) ? shutterCentre(shot) : std::nullopt;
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
    // The full list of cards (the browse section's grid is the default),
    // the Capture and browse cards folded so that the first card's picture
    // fills the lower half.
    store.write(QByteArray("{\"camera.afterPhoto\": \"ask\", \"camera.compact\": false, \"camera.captureOpen\": false, "
                           "\"kelvo.fold.camera.home.browse\": false}"));
  };
  Program program(x, bundle.program(), {}, {}, prepare, {QStringLiteral("KELVO_CAMERA_SYNTHETIC=1")});
  const QString folder = program.home() + QStringLiteral("/Pictures/Kelvo Norra");
  const QString preferences = program.home() + support + QStringLiteral("/preferences.json");
  const auto window = waitForWindow(x);
  ASSERT_TRUE(window) << "no window titled " << kTitle.toStdString();

  // The live preview, with the shutter under it.
  QImage shot;
  const std::optional<QPoint> shutter = waitForSettled(x, *window, "shutter", liveShutter, shot, kPatience);
  const bool live = shutter.has_value();
  saveShot(shot, QStringLiteral("capture_preview.png"));
  ASSERT_TRUE(live) << "no live preview with a shutter";

  ASSERT_TRUE(x.click(*window, shutter->x(), shutter->y()));
  const std::optional<QPoint> save = waitForSettled(
      x, *window, "Save and take another",
      [](const QImage& look) {
        return !shutterCentre(look) && showsTestPicture(look, 5000) ? saveAndTakeAnother(look) : std::nullopt;
      },
      shot, kPatience);
  const bool reviewing = save.has_value();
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

  const std::optional<QPoint> close = waitForSettled(x, *window, "close button", closeButton, shot, kPatience);
  ASSERT_TRUE(close) << "no close button";
  ASSERT_TRUE(x.click(*window, close->x(), close->y()));
  // The home screen: light, with the photo's card (the capture screen
  // around its preview is black; a gap between the card's tiles can look
  // like the shutter's white run).
  const bool home = waitUntil(
      [&] {
        shot = x.grab(*window);
        return !shot.isNull() && pixelsNear(shot, kWhite) > shot.width() * shot.height() / 4 &&
               pixelsNear(shot, kBlack) < shot.width() * shot.height() / 20 && showsTestPicture(shot, 300);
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

namespace kelvo::testing {
namespace {

// The left mode button ("Photo", filled while chosen) in the bottom bar:
// the longest run of lit pixels left of the shutter, a little above the
// shutter's middle (above the label's letters).
std::optional<QPoint> videoModeButton(const QImage& shot, QPoint shutter) {
  const int y = shutter.y() - 14;
  int best = 0, bestEnd = 0, run = 0;
  for (int x = 0; x < shutter.x() - 50; ++x) {
    run = closeTo(shot.pixelColor(x, y), kBlack, 60) ? 0 : run + 1;
    if (run > best) best = run, bestEnd = x;
  }
  if (best < 30) return std::nullopt;
  // "Video" stands right of "Photo", about as wide.
  return QPoint(bestEnd + best / 2 + 4, shutter.y());
}

// Fills the next start's fresh home with a copy of `home`: a start on the
// same files.
std::function<void(const QString&)> copiedHome(const QString& home) {
  return [home](const QString& fresh) {
    QProcess copy;
    copy.start(QStringLiteral("cp"), {QStringLiteral("-a"), home + QStringLiteral("/."), fresh});
    copy.waitForFinished();
  };
}

double secondsOf(const QString& video) {
  QProcess probe;
  probe.start(QStringLiteral("ffprobe"), {QStringLiteral("-v"), QStringLiteral("error"), QStringLiteral("-show_entries"),
                                          QStringLiteral("format=duration"), QStringLiteral("-of"),
                                          QStringLiteral("default=nw=1:nk=1"), QStringLiteral("file:") + video});
  if (!probe.waitForFinished(30000)) return -1;
  bool ok = false;
  const double seconds = probe.readAllStandardOutput().trimmed().toDouble(&ok);
  return ok ? seconds : -1;
}

QStringList filesIn(const QString& folder, const QString& pattern) {
  QStringList found;
  for (QDirIterator it(folder, {pattern}, QDir::Files, QDirIterator::Subdirectories); it.hasNext();) found << it.next();
  return found;
}

TEST(Bundle, ARecordingCutOffByAKillIsFiledAtTheNextStart) {
  XSession x;
  ASSERT_TRUE(x.ok());
  BundleCopy bundle;
  const QString support = QStringLiteral("/.local/share/Kelvo Norra/Kelvo Norra Camera");
  const auto prepare = [](const QString& home) { QDir().mkpath(home + QStringLiteral("/Pictures")); };
  const QStringList synthetic{QStringLiteral("KELVO_CAMERA_SYNTHETIC=1")};
  auto first = std::make_unique<Program>(x, bundle.program(), QStringList{}, QString{}, prepare, synthetic);
  const QString home = first->home();
  const auto window = waitForWindow(x);
  ASSERT_TRUE(window);

  // The capture screen opens by itself at a first start: to video, then record.
  QImage shot;
  const std::optional<QPoint> shutter = waitForSettled(x, *window, "shutter", liveShutter, shot, kPatience);
  ASSERT_TRUE(shutter);
  const std::optional<QPoint> video = videoModeButton(shot, *shutter);
  ASSERT_TRUE(video) << "no mode buttons";
  ASSERT_TRUE(x.click(*window, video->x(), video->y()));
  // Video mode opens the camera again, with its sound; the shutter turns red.
  ASSERT_TRUE(waitUntil(
      [&] {
        shot = x.grab(*window);
        return !shot.isNull() && showsTestPicture(shot, 5000) && !shutterCentre(shot) &&
               pixelsNear(shot, QColor(0xE5, 0x39, 0x35), QRect(shutter->x() - 40, shutter->y() - 40, 80, 80)) > 200;
      },
      kPatience));
  saveShot(shot, QStringLiteral("recording_video_mode.png"));
  // A tap before the camera is open again does nothing: tap until it records.
  const QString parts = home + support + QStringLiteral("/recording_parts");
  bool recording = false;
  for (int tap = 0; tap < 10 && !recording; ++tap) {
    ASSERT_TRUE(x.click(*window, shutter->x(), shutter->y()));
    recording = waitUntil([&] { return !filesIn(parts, QStringLiteral("*.mp4")).isEmpty(); }, std::chrono::seconds(10));
  }
  ASSERT_TRUE(recording) << "no recording in " << parts.toStdString();
  // Killed once some seconds of it are on disk, however fast the machine
  // encodes them.
  const QString piece = filesIn(parts, QStringLiteral("*.mp4")).value(0);
  ASSERT_TRUE(waitUntil([&] { return secondsOf(piece) >= 3; }, std::chrono::seconds(120)))
      << "the recording did not grow: " << secondsOf(piece) << " s";
  first->process().kill();  // SIGKILL: nothing of the program runs after it
  first->process().waitForFinished();
  const QStringList pieces = filesIn(parts, QStringLiteral("*.mp4"));
  ASSERT_EQ(pieces.size(), 1);
  EXPECT_TRUE(QFileInfo::exists(QFileInfo(pieces.front()).absolutePath() + QStringLiteral("/session.json")));
  const double onDisk = secondsOf(pieces.front());
  ASSERT_GE(onDisk, 3);

  // The next start on the same home files it and says so.
  const auto same = copiedHome(home);
  x.pump();
  Program second(x, bundle.program(), {}, {}, same, synthetic);
  const QString camera = second.home() + QStringLiteral("/Pictures/Kelvo Norra");
  QStringList videos;
  ASSERT_TRUE(waitUntil([&] { return !(videos = filesIn(camera, QStringLiteral("*.mp4"))).isEmpty(); }, kPatience))
      << "nothing filed in " << camera.toStdString();
  ASSERT_EQ(videos.size(), 1);
  // All that was on disk at the kill is filed, nothing more.
  EXPECT_NEAR(secondsOf(videos.front()), onDisk, 0.5);
  EXPECT_TRUE(waitUntil([&] { return filesIn(second.home() + support + QStringLiteral("/recording_parts"),
                                             QStringLiteral("*.mp4")).isEmpty(); }, kPatience));
  nlohmann::json roll;
  EXPECT_TRUE(waitUntil([&] { return (roll = storedRoll(second.home() + support + QStringLiteral("/preferences.json"))).size() == 1; },
                        kPatience));
  if (roll.size() == 1) {
    EXPECT_EQ(roll[0].value("kind", ""), "video");
  }
}

}  // namespace
}  // namespace kelvo::testing

namespace kelvo::testing {
namespace {

// Opens the capture screen's video mode and records until a piece is
// written; false when it never did.
bool startRecording(XSession& x, xcb_window_t window, const QString& parts) {
  QImage shot;
  const std::optional<QPoint> shutter = waitForSettled(x, window, "shutter", liveShutter, shot, kPatience);
  if (!shutter) return false;
  const std::optional<QPoint> video = videoModeButton(shot, *shutter);
  if (!video || !x.click(window, video->x(), video->y())) return false;
  if (!waitUntil(
          [&] {
            shot = x.grab(window);
            return !shot.isNull() && showsTestPicture(shot, 5000) && !shutterCentre(shot) &&
                   pixelsNear(shot, QColor(0xE5, 0x39, 0x35), QRect(shutter->x() - 40, shutter->y() - 40, 80, 80)) > 200;
          },
          kPatience))
    return false;
  for (int tap = 0; tap < 10; ++tap) {
    if (!x.click(window, shutter->x(), shutter->y())) return false;
    // Recording once its piece has grown: the first fragments are on disk.
    if (waitUntil(
            [&] {
              const QStringList pieces = filesIn(parts, QStringLiteral("*.mp4"));
              return !pieces.isEmpty() && QFileInfo(pieces.front()).size() > 0;
            },
            std::chrono::seconds(5)))
      return true;
  }
  return false;
}

// Records a few seconds and closes the window as a window manager closes
// it; with `hold` the program's test hook keeps the stopped recording from
// the roll, and the program is killed in that window. The next start on the
// same home must have the video in its roll.
void closeWhileRecordingThenStartAgain(bool hold) {
  XSession x;
  ASSERT_TRUE(x.ok());
  BundleCopy bundle;
  const QString support = QStringLiteral("/.local/share/Kelvo Norra/Kelvo Norra Camera");
  const auto prepare = [](const QString& home) { QDir().mkpath(home + QStringLiteral("/Pictures")); };
  const QStringList synthetic{QStringLiteral("KELVO_CAMERA_SYNTHETIC=1")};
  QStringList firstEnvironment = synthetic;
  if (hold) firstEnvironment << QStringLiteral("KELVO_TEST_HOLD_RECORDINGS=1");
  auto first = std::make_unique<Program>(x, bundle.program(), QStringList{}, QString{}, prepare, firstEnvironment);
  const QString home = first->home();
  const auto window = waitForWindow(x);
  ASSERT_TRUE(window);
  const QString parts = home + support + QStringLiteral("/recording_parts");
  ASSERT_TRUE(startRecording(x, *window, parts)) << "no recording in " << parts.toStdString();
  const QString piece = filesIn(parts, QStringLiteral("*.mp4")).front();
  ASSERT_TRUE(waitUntil([&] { return secondsOf(piece) >= 2.0; }, kPatience));
  x.requestClose(*window);
  if (hold) {
    // Stopped (the recorder wrote the file's closing index, which ends in
    // an "mfro" box) and held before the roll: then the kill.
    const auto finished = [&piece] {
      QFile file(piece);
      if (!file.open(QIODevice::ReadOnly) || file.size() < 16 || !file.seek(file.size() - 16)) return false;
      return file.read(16).mid(4, 4) == "mfro";
    };
    ASSERT_TRUE(waitUntil(finished, kPatience)) << "the recording was not stopped";
    first->process().kill();
    first->process().waitForFinished();
    EXPECT_TRUE(QFileInfo::exists(piece)) << "the recording left its folder before the roll had it";
    EXPECT_TRUE(storedRoll(home + support + QStringLiteral("/preferences.json")).empty());
  } else {
    EXPECT_EQ(first->exitCode(30000), 0);
  }

  // The next start on the same home (copied while the first one's home is
  // still there).
  const auto same = copiedHome(home);
  x.pump();
  Program second(x, bundle.program(), {}, {}, same, synthetic);
  nlohmann::json roll;
  ASSERT_TRUE(waitUntil([&] { return (roll = storedRoll(second.home() + support + QStringLiteral("/preferences.json"))).size() == 1; },
                        kPatience))
      << roll.dump();
  EXPECT_EQ(roll[0].value("kind", ""), "video");
  const QString video = QString::fromStdString(roll[0].value("path", ""));
  EXPECT_GE(secondsOf(video), 1.5);
  EXPECT_TRUE(waitUntil([&] { return filesIn(second.home() + support + QStringLiteral("/recording_parts"),
                                             QStringLiteral("*.mp4")).isEmpty(); }, kPatience));
}

TEST(Bundle, ClosingTheWindowWhileRecordingKeepsTheVideoForTheRoll) { closeWhileRecordingThenStartAgain(false); }

TEST(Bundle, ARecordingKilledBetweenItsStopAndTheRollIsFiledAtTheNextStart) { closeWhileRecordingThenStartAgain(true); }

}  // namespace
}  // namespace kelvo::testing
