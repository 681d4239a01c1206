// A video card holds still when its player comes, under a real X server: a
// tile found before the video was started stands where it was once the
// video plays, and a click there does what the tile says.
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
// The clip's one colour: nothing else on the home screen is this yellow.
const QColor kClip(240, 220, 0);

// The screens the program remembers as open, as it stored them.
nlohmann::json openScreens(const QString& preferences) {
  QFile file(preferences);
  if (!file.open(QIODevice::ReadOnly)) return nlohmann::json::array();
  const auto store = nlohmann::json::parse(file.readAll().toStdString(), nullptr, false);
  const auto found = store.is_object() ? store.find("camera.openScreens") : store.end();
  if (found == store.end() || !found->is_string()) return nlohmann::json::array();
  auto screens = nlohmann::json::parse(found->get<std::string>(), nullptr, false);
  return screens.is_array() ? screens : nlohmann::json::array();
}

TEST(Bundle, AVideoCardsTilesHoldStillWhenItsPlayerStarts) {
  XSession x;
  ASSERT_TRUE(x.ok());
  BundleCopy bundle;
  const QString support = QStringLiteral("/.local/share/Kelvo Norra/Kelvo Norra Camera");
  const QString folderName = QStringLiteral("/Pictures/Kelvo Norra");
  const auto prepare = [&](const QString& home) {
    QDir().mkpath(home + folderName);
    const QString video = home + folderName + QStringLiteral("/Kelvo 2024-05-02 10.00.00.mp4");
    QProcess ffmpeg;
    ffmpeg.start(QStringLiteral("ffmpeg"), {"-v", "error", "-y", "-f", "lavfi", "-i",
                                            "color=c=0xF0DC00:size=320x240:rate=25", "-t", "20", "-c:v", "mpeg4", video});
    ffmpeg.waitForFinished(60000);
    storeRollForHome(home, nlohmann::json::array({rollItem(video, "video", "video/mp4", "2024-05-02T10:00:00.000Z")}));
  };
  Program program(x, bundle.program(), {}, {}, prepare, {QStringLiteral("KELVO_CAMERA_SYNTHETIC=1")});
  const QString preferences = program.home() + support + QStringLiteral("/preferences.json");
  const auto window = waitForWindow(x);
  ASSERT_TRUE(window) << "no window titled " << kTitle.toStdString();

  // "Edit video", the second tile, and the clip's poster above it, each
  // once it stays put between two looks.
  QImage shot;
  const std::optional<QPoint> edit = waitForActionTile(x, *window, 2, shot, kPatience);
  ASSERT_TRUE(edit) << "no Edit video on the card";
  std::optional<QRect> poster;
  const bool posterShown = waitUntil(
      [&] {
        shot = x.grab(*window);
        if (shot.isNull()) return false;
        const std::optional<QRect> seen = boundsNear(shot, kClip, QRect(0, 0, shot.width(), edit->y()));
        const bool settled = seen && poster && *seen == *poster && seen->height() > 100;
        poster = seen;
        return settled;
      },
      kPatience);
  saveShot(shot, QStringLiteral("video_card_poster.png"));
  ASSERT_TRUE(posterShown) << "no poster above the tiles";
  ASSERT_EQ(actionTile(shot, 2), edit) << "the tile moved while the poster came";

  // Started: the player's black bar of slider and buttons shows under the
  // picture.
  ASSERT_TRUE(x.click(*window, poster->center().x(), poster->center().y()));
  const QRect under(poster->left(), poster->bottom() + 8, poster->width(), 20);
  const bool playing = waitUntil(
      [&] {
        shot = x.grab(*window);
        return !shot.isNull() && pixelsNear(shot, Qt::black, under, 20) > under.width() * under.height() / 2;
      },
      kPatience);
  saveShot(shot, QStringLiteral("video_card_playing.png"));
  ASSERT_TRUE(playing) << "the player did not come";

  // The tile, looked for again until it stays put, is where it was; a click
  // there opens the video editor.
  std::optional<QPoint> tile, before;
  ASSERT_TRUE(waitUntil(
      [&] {
        shot = x.grab(*window);
        before = tile;
        tile = shot.isNull() ? std::nullopt : actionTile(shot, 2);
        return tile && tile == before;
      },
      kPatience));
  EXPECT_EQ(*tile, *edit) << "the tiles moved when the player came";
  ASSERT_TRUE(x.click(*window, tile->x(), tile->y()));
  const bool editing = waitUntil(
      [&] {
        for (const auto& screen : openScreens(preferences))
          if (screen.is_object() && screen.value("s", "") == "edit") return true;
        return false;
      },
      kPatience);
  shot = x.grab(*window);
  saveShot(shot, QStringLiteral("video_card_tile_clicked.png"));
  EXPECT_TRUE(editing) << "the click did not reach Edit video";

  x.requestClose(*window);
  EXPECT_EQ(program.exitCode(), 0);
}

}  // namespace
}  // namespace kelvo::testing
