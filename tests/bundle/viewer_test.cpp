// The media viewer as a user sees it, under a real X server: every page of
// it (a photo's, a video's, a sound's), in the roll's viewer and in the
// trash's preview, shows whole in the window at its real sizes, with its
// whole bar and both arrows; a sideways drag on a video page, idle or
// playing, ends with its release.
#include "bundle_copy.h"
#include "program.h"
#include "screen_search.h"
#include "test_support.h"
#include "x_session.h"

#include <QCryptographicHash>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <algorithm>
#include <cstdlib>
#include <optional>
#include <string>
#include <tuple>

namespace kelvo::testing {
namespace {

constexpr auto kPatience = std::chrono::seconds(30);
constexpr int kBarHeight = 56;  // the app bar over the pages
const QString kSupport = QStringLiteral("/.local/share/Kelvo Norra/Kelvo Norra Camera");
const QString kFolder = QStringLiteral("/Pictures/Kelvo Norra");
// The photo's one colour, 16:9 as the camera takes them: nothing else the
// viewer draws is this magenta.
const QColor kPhoto(200, 40, 200);
const QSize kPhotoSize(1280, 720);
// The video's one colour.
const QColor kClip(240, 220, 0);
const QSize kSizes[] = {QSize(1280, 720), QSize(1600, 1000)};

// The three files, made in `folder`: the photo, a minute-long video (it
// plays on through a test that drags it while it plays) and a
// six-second AAC sound.
struct Files {
  QString photo, video, sound;
};
Files makeFiles(const QString& folder, const QString& prefix) {
  QDir().mkpath(folder);
  Files files{folder + QLatin1Char('/') + prefix + QStringLiteral("Kelvo 2024-05-02 10.00.00.jpg"),
              folder + QLatin1Char('/') + prefix + QStringLiteral("Kelvo 2024-05-02 11.00.00.mp4"),
              folder + QLatin1Char('/') + prefix + QStringLiteral("Birds.m4a")};
  writeBytes(files.photo, jpegOf(kPhoto, kPhotoSize));
  ffmpeg({"-f", "lavfi", "-i", "color=c=0xF0DC00:size=320x240:rate=25", "-t", "60", "-c:v", "mpeg4", files.video});
  ffmpeg({"-f", "lavfi", "-i", "sine=frequency=440:duration=6", "-c:a", "aac", files.sound});
  return files;
}

int difference(QColor a, QColor b) {
  return std::max({std::abs(a.red() - b.red()), std::abs(a.green() - b.green()), std::abs(a.blue() - b.blue())});
}

// Whether row `y` of `shot` changes sharply between two neighbouring pixels
// of [from, to]: the edge of something drawn there can be seen.
bool edgeBetween(const QImage& shot, int y, int from, int to) {
  for (int x = std::max(0, from); x < std::min(shot.width() - 1, to); ++x)
    if (difference(shot.pixelColor(x, y), shot.pixelColor(x + 1, y)) > 24) return true;
  return false;
}

// The bar of the page's controls ends whole inside the window: its right
// end is seen where it belongs (16 from the window's edge) and its last
// control, OK, shows its white mark and label.
std::string barProblem(const QImage& shot) {
  const int w = shot.width(), h = shot.height();
  const int middle = h - 16 - 30;
  if (!edgeBetween(shot, middle, w - 16 - 5, w - 16 + 3)) return "the bar's right end is not seen";
  int white = 0;
  for (int y = h - 16 - 60; y < h - 16; ++y)
    for (int x = w - 16 - 8 - 64; x < w - 16 - 8; ++x) white += qGray(shot.pixel(x, y)) > 200 ? 1 : 0;
  if (white < 20) return "OK shows " + std::to_string(white) + " white pixels";
  return {};
}

// Both arrows show whole at the page's sides, the dimmed one too.
std::string arrowsProblem(const QImage& shot) {
  const int w = shot.width();
  const int middle = kBarHeight + (shot.height() - kBarHeight) / 2;
  if (!edgeBetween(shot, middle, 4, 14)) return "the Previous arrow's edge is not seen";
  if (!edgeBetween(shot, middle, w - 14, w - 4)) return "the Next arrow's edge is not seen";
  return {};
}

// The photo shows whole, fitted into the page under the app bar, which is
// as wide as the window, and centred there.
std::string photoProblem(const QImage& shot) {
  const QRect page(0, kBarHeight, shot.width(), shot.height() - kBarHeight);
  const QSize fitted = kPhotoSize.scaled(page.size(), Qt::KeepAspectRatio);
  const QRect expected(page.x() + (page.width() - fitted.width()) / 2, page.y() + (page.height() - fitted.height()) / 2,
                       fitted.width(), fitted.height());
  const std::optional<QRect> seen = boundsNear(shot, kPhoto, page, 20);
  if (!seen) return "no photo";
  if (std::abs(seen->left() - expected.left()) > 2 || std::abs(seen->right() - expected.right()) > 2 ||
      std::abs(seen->top() - expected.top()) > 2 || std::abs(seen->bottom() - expected.bottom()) > 2)
    return "the photo shows at " + std::to_string(seen->x()) + "," + std::to_string(seen->y()) + " " +
           std::to_string(seen->width()) + "x" + std::to_string(seen->height());
  return {};
}

// The idle video's dark box runs across the page's whole width.
std::string videoProblem(const QImage& shot) {
  const QColor box(0x1f, 0x1f, 0x1f);
  const int y = kBarHeight + (shot.height() - kBarHeight) / 3;
  for (const int x : {2, shot.width() / 2, shot.width() - 3})
    if (!closeTo(shot.pixelColor(x, y), box, 6)) return "the video's box is not at " + std::to_string(x);
  return {};
}

using Check = std::function<std::string(const QImage&)>;

// The first problem any of `checks` finds, in their order.
Check allOf(std::vector<Check> checks) {
  return [checks](const QImage& shot) {
    for (const Check& check : checks)
      if (std::string problem = check(shot); !problem.empty()) return problem;
    return std::string();
  };
}

// Where the trash screen shows the photo's tile, once the video's tile
// shows its picture beside it.
std::optional<QPoint> photoTile(const QImage& look) {
  const QRect tiles(0, 150, look.width(), 300);
  const std::optional<QRect> tile = boundsNear(look, kPhoto, tiles, 20);
  const std::optional<QRect> video = boundsNear(look, kClip, tiles, 30);
  if (!tile || tile->width() < 60 || !video || video->width() < 60) return std::nullopt;
  return tile->center();
}

// Waits until `problem` finds nothing in two looks in a row; answers the
// last problem seen (empty when none), and keeps the last look as `name`.
std::string waitWhole(XSession& x, xcb_window_t window, const Check& problem,
                      const QString& name) {
  QImage shot;
  std::string last = "no look";
  int good = 0;
  waitUntil(
      [&] {
        shot = x.grab(window);
        last = shot.isNull() ? std::string("no look") : problem(shot);
        good = last.empty() ? good + 1 : 0;
        return good >= 2;
      },
      kPatience);
  saveShot(shot, name);
  return last;
}

void resizeTo(XSession& x, xcb_window_t window, QSize size) {
  x.resize(window, size.width(), size.height());
  ASSERT_TRUE(waitUntil([&] {
    const WindowGeometry now = x.geometry(window);
    return now.width == size.width() && now.height == size.height();
  }));
}

QString sizeName(QSize size) { return QStringLiteral("%1x%2").arg(size.width()).arg(size.height()); }

// The program on a roll of the video (newest) and the photo, its viewer
// opened on the video as the last use left it.
class RollViewer : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(x.ok());
    const auto prepare = [this](const QString& home) {
      files = makeFiles(home + kFolder, {});
      const nlohmann::json screens =
          nlohmann::json::array({{{"s", "full"}, {"path", files.video.toStdString()}, {"own", true}}});
      storeRollForHome(home,
                       nlohmann::json::array({rollItem(files.video, "video", "video/mp4", "2024-05-02T11:00:00.000Z"),
                                              rollItem(files.photo, "photo", "image/jpeg", "2024-05-02T10:00:00.000Z")}),
                       {{"camera.openScreens", screens.dump()}});
    };
    program.emplace(x, bundle.program(), QStringList{}, QString{}, prepare,
                    QStringList{QStringLiteral("KELVO_CAMERA_SYNTHETIC=1")});
    const auto shown = waitForWindow(x);
    ASSERT_TRUE(shown);
    window = *shown;
  }
  void TearDown() override {
    if (!program) return;
    x.requestClose(window);
    EXPECT_EQ(program->exitCode(), 0);
  }

  XSession x;
  BundleCopy bundle;
  Files files;
  std::optional<Program> program;
  xcb_window_t window = 0;
};

TEST_F(RollViewer, EveryPageShowsWholeWithItsBarAndBothArrowsAtBothSizes) {
  for (const QSize size : kSizes) {
    SCOPED_TRACE(sizeName(size).toStdString());
    ASSERT_NO_FATAL_FAILURE(resizeTo(x, window, size));
    EXPECT_EQ(waitWhole(x, window, allOf({videoProblem, barProblem, arrowsProblem}),
                        QStringLiteral("viewer_video_%1.png").arg(sizeName(size))),
              "");
    // Next, then the photo page.
    const int middle = kBarHeight + (size.height() - kBarHeight) / 2;
    ASSERT_TRUE(x.click(window, size.width() - 8 - 24, middle));
    EXPECT_EQ(waitWhole(x, window, allOf({photoProblem, barProblem, arrowsProblem}),
                        QStringLiteral("viewer_photo_%1.png").arg(sizeName(size))),
              "");
    ASSERT_TRUE(x.click(window, 8 + 24, middle));  // Previous: the video again
    ASSERT_EQ(waitWhole(x, window, videoProblem, QStringLiteral("viewer_back_%1.png").arg(sizeName(size))), "");
  }
}

TEST_F(RollViewer, ADragOnTheIdleOrThePlayingVideoEndsWithItsRelease) {
  const QSize size = kSizes[0];
  const int middle = kBarHeight + (size.height() - kBarHeight) / 2;
  for (const bool playing : {false, true}) {
    SCOPED_TRACE(playing ? "playing" : "idle");
    ASSERT_EQ(waitWhole(x, window, videoProblem, QStringLiteral("viewer_drag_idle.png")), "");
    if (playing) {
      // A tap on the box plays: the clip's yellow picture comes.
      ASSERT_TRUE(x.click(window, size.width() / 2, middle));
      ASSERT_EQ(waitWhole(
                    x, window,
                    [](const QImage& shot) {
                      return pixelsNear(shot, kClip, {}, 30) > 40000 ? std::string() : std::string("no picture");
                    },
                    QStringLiteral("viewer_drag_playing.png")),
                "");
    }
    // 460 to the left and let go: the photo's page moves in and settles.
    ASSERT_TRUE(x.drag(window, size.width() / 2, middle, size.width() / 2 - 460, middle));
    EXPECT_EQ(waitWhole(x, window, photoProblem, QStringLiteral("viewer_dragged.png")), "");
    ASSERT_TRUE(x.click(window, 8 + 24, middle));  // Previous: the video again
  }
  // A short drag slides the page back where it was.
  ASSERT_EQ(waitWhole(x, window, videoProblem, QStringLiteral("viewer_drag_idle.png")), "");
  ASSERT_TRUE(x.drag(window, size.width() / 2, middle, size.width() / 2 - 120, middle));
  EXPECT_EQ(waitWhole(x, window, allOf({videoProblem, barProblem}), QStringLiteral("viewer_drag_back.png")), "");
}

// The sound's card in the middle of the page, once its Play button is
// ready (filled with the theme's colour): a click there plays, and its
// slider and times move on.
void expectSoundPlaysOn(XSession& x, xcb_window_t window) {
  QImage shot;
  QRect card;
  QPoint play;
  const auto ready = [&](const QImage& look) -> std::optional<QPoint> {
    // The card's own colour, right of its times and under its slider.
    const QPoint inside(look.width() / 2 + 200, kBarHeight + (look.height() - kBarHeight) / 2 + 20);
    const std::optional<QRect> seen =
        boundsNear(look, look.pixelColor(inside), QRect(0, kBarHeight, look.width(), look.height() - kBarHeight), 4);
    if (!seen || seen->width() < 200) return std::nullopt;
    card = *seen;
    play = QPoint(card.left() + 10 + 16, card.top() + 30 + (card.height() - 38) / 2);
    if (!saturated(look.pixelColor(play + QPoint(-12, 0)))) return std::nullopt;
    return play;
  };
  ASSERT_TRUE(waitForSettled(x, window, "the sound's Play button", ready, shot, kPatience));
  const QRect moving(card.left() + 52, card.top() + 24, card.width() - 64, card.height() - 28);
  const QImage before = shot.copy(moving);
  ASSERT_TRUE(x.click(window, play.x(), play.y()));
  int changed = 0;
  const bool plays = waitUntil(
      [&] {
        shot = x.grab(window);
        if (shot.isNull()) return false;
        const QImage now = shot.copy(moving);
        changed = 0;
        for (int y = 0; y < now.height(); ++y)
          for (int col = 0; col < now.width(); ++col) changed += now.pixel(col, y) != before.pixel(col, y) ? 1 : 0;
        return changed > 30;
      },
      std::chrono::seconds(10));
  saveShot(shot, QStringLiteral("trash_sound_playing.png"));
  EXPECT_TRUE(plays) << "the sound stays where it was after Play (" << changed << " pixels changed)";
}

// The sound the sound editor's own Done makes of a six-second mono WAV
// (AAC, mono, 44.1 kHz): the program reopens the editor on the recording
// with a louder volume in its draft, Done is clicked, and the roll's file
// that takes the recording's place is read. Empty when it did not come.
QByteArray soundEditorsOwnM4a(XSession& x, const BundleCopy& bundle) {
  QString recording;
  const auto prepare = [&recording](const QString& home) {
    recording = home + QStringLiteral("/Documents/camera_roll/tone.wav");
    QDir().mkpath(QFileInfo(recording).absolutePath());
    QDir().mkpath(home + QStringLiteral("/Pictures"));
    if (!ffmpeg({"-f", "lavfi", "-i", "sine=frequency=440:duration=6:sample_rate=44100", "-ac", "1", "-c:a",
                 "pcm_s16le", recording}))
      return;
    const nlohmann::json screens = nlohmann::json::array({{{"s", "edit"}, {"path", recording.toStdString()}}});
    storeRollForHome(home, nlohmann::json::array({rollItem(recording, "audio", "audio/wav", "2024-05-02T09:00:00.000Z")}),
                     {{"camera.openScreens", screens.dump()},
                      {"camera.openScreens.usedAt", QDateTime::currentMSecsSinceEpoch()}});
    const QString key =
        QString::fromLatin1(QCryptographicHash::hash(recording.toUtf8(), QCryptographicHash::Sha1).toHex().left(20));
    QDir().mkpath(home + kSupport + QStringLiteral("/drafts"));
    writeBytes(home + kSupport + QStringLiteral("/drafts/audio_edit-") + key + QStringLiteral(".json"),
               R"({"volume":2})");
  };
  Program program(x, bundle.program(), {}, {}, prepare);
  const auto window = waitForWindow(x);
  if (!window) return {};
  QImage shot;
  if (!waitForTheSoundEditor(x, *window, shot, kPatience)) return {};
  // "Done" is the text action just left of the bar's hints button.
  if (!x.click(*window, shot.width() - 77, 28)) return {};
  const QString preferences = program.home() + kSupport + QStringLiteral("/preferences.json");
  QString made;
  waitUntil(
      [&] {
        const nlohmann::json roll = storedRoll(preferences);
        if (roll.size() != 1 || roll[0].contains("replacing")) return false;
        made = QString::fromStdString(roll[0].value("path", ""));
        return made.endsWith(QStringLiteral(".m4a")) && QFileInfo(made).isFile() && !QFileInfo::exists(recording);
      },
      kPatience);
  QFile file(made);
  const QByteArray bytes = file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
  x.requestClose(*window);
  (void)program.exitCode();
  return bytes;
}

// The trash holds the photo, the video and the sound the sound editor's
// own Done made; each preview shows whole with its bar of Put back, Delete
// forever and OK at both sizes, and the sound plays.
TEST(TrashPreview, EveryKindShowsWholeWithItsBarAtBothSizes) {
  XSession x;
  ASSERT_TRUE(x.ok());
  BundleCopy bundle;
  const QByteArray edited = soundEditorsOwnM4a(x, bundle);
  ASSERT_FALSE(edited.isEmpty()) << "the sound editor's Done made no M4A";
  const auto prepare = [&edited](const QString& home) {
    const QString bin = home + kSupport + QStringLiteral("/camera_roll_trash");
    const qint64 now = QDateTime::currentMSecsSinceEpoch() * 1000;
    const Files files = makeFiles(bin, QStringLiteral("%1_").arg(now));
    writeBytes(files.sound, edited);
    const QString at = QDateTime::currentDateTime().addSecs(-60).toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss.zzz"));
    nlohmann::json index = nlohmann::json::array();
    for (const auto& [path, kind, mime] : {std::tuple{files.photo, "photo", "image/jpeg"},
                                           std::tuple{files.video, "video", "video/mp4"},
                                           std::tuple{files.sound, "audio", "audio/mp4"}}) {
      const QString from = home + kFolder + QLatin1Char('/') + QFileInfo(path).fileName().section(QLatin1Char('_'), 1);
      const nlohmann::json item = rollItem(from, kind, mime, "2024-05-02T10:00:00.000Z");
      index.push_back({{"bin", path.toStdString()},
                       {"from", from.toStdString()},
                       {"at", at.toStdString()},
                       {"folder", false},
                       {"extra", {{"cameraItem", item}}}});
    }
    writeBytes(bin + QStringLiteral("/index.json"), QByteArray::fromStdString(index.dump()));
    storeRollForHome(home, nlohmann::json::array());
  };
  Program program(x, bundle.program(), {}, {}, prepare, {QStringLiteral("KELVO_CAMERA_SYNTHETIC=1")});
  const auto window = waitForWindow(x);
  ASSERT_TRUE(window);
  // The trash button, the first of the home screen's app bar actions.
  QImage shot;
  const std::optional<QPoint> photo = waitForSettled(
      x, *window, "the trash's photo tile", photoTile, shot, kPatience,
      [&x, &window](const QImage& look) { x.click(*window, look.width() - 109, 28); });
  ASSERT_TRUE(photo) << "the trash screen did not show the photo";
  const std::optional<QRect> videoTile = boundsNear(shot, kClip, QRect(0, 150, shot.width(), 300), 30);
  ASSERT_TRUE(videoTile);
  const QPoint step(videoTile->center().x() - photo->x(), 0);
  const std::pair<Check, QPoint> kinds[] = {
      {photoProblem, *photo}, {videoProblem, videoTile->center()}, {nullptr, videoTile->center() + step}};
  x.focus(*window);
  int kind = 0;
  for (const auto& [shown, tile] : kinds) {
    SCOPED_TRACE(kind == 0 ? "photo" : kind == 1 ? "video" : "sound");
    ASSERT_TRUE(x.click(*window, tile.x(), tile.y()));
    for (const QSize size : {kSizes[0], kSizes[1], kSizes[0]}) {
      SCOPED_TRACE(sizeName(size).toStdString());
      ASSERT_NO_FATAL_FAILURE(resizeTo(x, *window, size));
      EXPECT_EQ(waitWhole(x, *window, shown ? allOf({shown, barProblem}) : Check(barProblem),
                          QStringLiteral("trash_preview_%1_%2.png").arg(kind).arg(sizeName(size))),
                "");
    }
    if (!shown) {
      ASSERT_NO_FATAL_FAILURE(expectSoundPlaysOn(x, *window));
    }
    ASSERT_TRUE(x.keys({0xff1b}));  // Esc closes the preview
    ASSERT_TRUE(waitForSettled(x, *window, "the trash screen again", photoTile, shot, kPatience));
    ++kind;
  }
  x.requestClose(*window);
  EXPECT_EQ(program.exitCode(), 0);
}

}  // namespace
}  // namespace kelvo::testing
