// One edit's whole road through the program under a real X server: a video
// in the roll, its card's "Edit video", a drag of the trim's start thumb,
// "Done", and the roll holds the shorter video in place of the first one.
#include "bundle_copy.h"
#include "program.h"
#include "screen_search.h"
#include "test_support.h"
#include "x_session.h"

#include <QDir>
#include <QFile>
#include <QProcess>

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <optional>

namespace kelvo::testing {
namespace {

constexpr auto kPatience = std::chrono::seconds(30);

// The card's "Edit video": the second of the action tiles (after
// "Transcribe audio").
std::optional<QPoint> editVideoTile(const QImage& shot) { return actionTile(shot, 2); }

// The trim slider's active track: the lowest row of the lower half holding
// a run of one strong colour over half the width (the clip is grey, so
// nothing else on the page is that long and that colourful; the position
// slider above it is strong only up to its thumb). Its ends are the thumbs.
struct Track {
  int y = 0, left = 0, right = 0;
  bool operator==(const Track&) const = default;
};
std::optional<Track> trimTrack(const QImage& shot) {
  std::optional<Track> lowest;
  for (int y = shot.height() / 3; y < shot.height(); ++y) {
    Track best;
    int runStart = -1;
    for (int x = 0; x <= shot.width(); ++x) {
      const bool strong = x < shot.width() && saturated(shot.pixelColor(x, y));
      if (strong && runStart < 0) runStart = x;
      if (!strong && runStart >= 0) {
        if (x - runStart > best.right - best.left) best = {y, runStart, x - 1};
        runStart = -1;
      }
    }
    if (best.right - best.left >= shot.width() / 2 && (!lowest || best.y > lowest->y + 1)) lowest = best;
  }
  return lowest;
}

// "Done": the strong-coloured text at the right of the bar at the top.
std::optional<QPoint> doneButton(const QImage& shot) {
  QRect found;
  for (int y = 0; y < 56 && y < shot.height(); ++y)
    for (int x = shot.width() / 2; x < shot.width(); ++x)
      if (saturated(shot.pixelColor(x, y))) found |= QRect(x, y, 1, 1);
  if (found.isEmpty()) return std::nullopt;
  return found.center();
}

double secondsOf(const QString& path) {
  QProcess probe;
  probe.start(QStringLiteral("ffprobe"), {"-v", "error", "-show_entries", "format=duration", "-of",
                                          "default=noprint_wrappers=1:nokey=1", path});
  probe.waitForFinished(30000);
  return QString::fromUtf8(probe.readAllStandardOutput()).trimmed().toDouble();
}

TEST(Bundle, AVideoEditedFromTheRollIsTrimmedAndKeptInItsPlace) {
  XSession x;
  ASSERT_TRUE(x.ok());
  BundleCopy bundle;
  const QString support = QStringLiteral("/.local/share/Kelvo Norra/Kelvo Norra Camera");
  const QString folderName = QStringLiteral("/Pictures/Kelvo Norra");
  const QString videoName = QStringLiteral("Kelvo 2024-05-02 10.00.00.mp4");
  const auto prepare = [&](const QString& home) {
    QDir().mkpath(home + folderName);
    QDir().mkpath(home + support);
    const QString video = home + folderName + QLatin1Char('/') + videoName;
    QProcess ffmpeg;
    ffmpeg.start(QStringLiteral("ffmpeg"), {"-v", "error", "-y", "-f", "lavfi", "-i", "color=c=gray:size=320x240:rate=25",
                                            "-f", "lavfi", "-i", "sine", "-t", "3", "-g", "12", "-c:v", "mpeg4", "-c:a",
                                            "aac", video});
    ffmpeg.waitForFinished(60000);
    storeRollForHome(home, nlohmann::json::array({rollItem(video, "video", "video/mp4", "2024-05-02T10:00:00.000Z")}));
  };
  Program program(x, bundle.program(), {}, {}, prepare, {QStringLiteral("KELVO_CAMERA_SYNTHETIC=1")});
  const QString preferences = program.home() + support + QStringLiteral("/preferences.json");
  const QString original = program.home() + folderName + QLatin1Char('/') + videoName;
  const auto window = waitForWindow(x);
  ASSERT_TRUE(window) << "no window titled " << kTitle.toStdString();

  // The card's "Edit video", under the card's picture: the page is
  // turned down until it shows.
  QImage shot;
  const std::optional<QPoint> edit = waitForActionTile(x, *window, 2, shot, kPatience);
  saveShot(shot, QStringLiteral("edit_video_home.png"));
  ASSERT_TRUE(edit) << "no Edit video on the card";
  ASSERT_TRUE(x.click(*window, edit->x(), edit->y()));

  // The editor, open on the video: its trim track along the whole slider.
  std::optional<Track> track;
  const bool open = waitUntil(
      [&] {
        shot = x.grab(*window);
        if (shot.isNull() || editVideoTile(shot)) return false;
        // The page is laid out once the track stays where it is between two
        // looks (the rows above it fill in as the clip's facts arrive).
        const std::optional<Track> seen = trimTrack(shot);
        const bool settled = seen && track && *seen == *track;
        track = seen;
        return settled;
      },
      kPatience);
  saveShot(shot, QStringLiteral("edit_video_editor.png"));
  ASSERT_TRUE(open) << "the editor did not open";

  // The start thumb dragged a third of the way along. The page grows its
  // preview once the first picture comes, moving the sliders down: a drag
  // that met the picture's slider instead is harmless, and is tried again
  // on the track where it now is.
  bool moved = false;
  for (int attempt = 0; attempt < 4 && !moved; ++attempt) {
    shot = x.grab(*window);
    if (const std::optional<Track> now = trimTrack(shot)) track = now;
    const int from = track->left + 6;
    const int to = track->left + (track->right - track->left) / 3;
    ASSERT_TRUE(x.drag(*window, from, track->y, to, track->y));
    moved = waitUntil(
        [&] {
          shot = x.grab(*window);
          const std::optional<Track> now = trimTrack(shot);
          return now && now->left > track->left + (to - from) / 2;
        },
        kPatience / 4);
  }
  saveShot(shot, QStringLiteral("edit_video_trimmed.png"));
  ASSERT_TRUE(moved) << "the trim did not move";

  const std::optional<QPoint> done = waitForSettled(x, *window, "Done", doneButton, shot, kPatience);
  ASSERT_TRUE(done) << "no Done";
  ASSERT_TRUE(x.click(*window, done->x(), done->y()));

  // The roll holds one video, a new file, about two seconds long, and the
  // first file goes.
  nlohmann::json roll;
  const bool replaced = waitForOneReplacedItem(preferences, original, roll, std::chrono::seconds(60));
  shot = x.grab(*window);
  saveShot(shot, QStringLiteral("edit_video_after.png"));
  ASSERT_TRUE(replaced) << roll.dump();
  const QString kept = QString::fromStdString(roll[0].value("path", ""));
  EXPECT_EQ(roll[0].value("kind", ""), "video");
  EXPECT_EQ(roll[0].value("mime", ""), "video/mp4");
  EXPECT_TRUE(QFile::exists(kept));
  // The roll names the new file before the first one is deleted.
  EXPECT_TRUE(waitUntil([&] { return !QFile::exists(original); }, kPatience)) << "the first file goes";
  const double seconds = secondsOf(kept);
  EXPECT_GT(seconds, 1.4);
  EXPECT_LT(seconds, 2.6);

  x.requestClose(*window);
  EXPECT_EQ(program.exitCode(), 0);
}

}  // namespace
}  // namespace kelvo::testing
