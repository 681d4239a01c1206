// The photo editor's road through the whole program under a real X server:
// a large photo in the roll, its card's "Edit photo", the paint tool, a pen
// stroke dragged across the picture, Apply, Done, and the roll holds the
// edited JPEG in the photo's place, painted where the stroke went.
#include "bundle_copy.h"
#include "program.h"
#include "screen_search.h"
#include "test_support.h"
#include "x_session.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <optional>
#include <vector>

namespace kelvo::testing {
namespace {

constexpr auto kPatience = std::chrono::seconds(60);
const QString kSupport = QStringLiteral("/.local/share/Kelvo Norra/Kelvo Norra Camera");
const QString kFolder = QStringLiteral("/Pictures/Kelvo Norra");
const QString kName = QStringLiteral("Kelvo 2024-05-02 10.00.00.jpg");
const QColor kPhoto(40, 110, 170);  // the photo's one colour
const QColor kBar(0x12, 0x12, 0x12);  // the editor's bars
const QColor kWhite(Qt::white);        // the pen's first colour, the bars' ink
constexpr int kTopBar = 56, kBottomBar = 128;

// The editor's parts on the screen: the bars at the top and the bottom, the
// picture's place between them.
struct EditorScreen {
  QRect top, canvas, bottom, picture;
};

// The editor, when it shows the photo: its dark bars at the top and the
// bottom, and the photo's colour filling most of the canvas's width or
// height.
std::optional<EditorScreen> editorOf(const QImage& shot) {
  if (shot.isNull() || shot.height() < kTopBar + kBottomBar + 100) return std::nullopt;
  EditorScreen screen;
  screen.top = QRect(0, 0, shot.width(), kTopBar);
  screen.bottom = QRect(0, shot.height() - kBottomBar, shot.width(), kBottomBar);
  screen.canvas = QRect(0, kTopBar, shot.width(), shot.height() - kTopBar - kBottomBar);
  if (!closeTo(shot.pixelColor(shot.width() / 2, 4), kBar, 6) ||
      !closeTo(shot.pixelColor(shot.width() / 2, shot.height() - 4), kBar, 6))
    return std::nullopt;
  const std::optional<QRect> picture = boundsNear(shot, kPhoto, screen.canvas, 16);
  if (!picture || (picture->width() < screen.canvas.width() * 3 / 4 && picture->height() < screen.canvas.height() * 3 / 4))
    return std::nullopt;
  screen.picture = *picture;
  return screen;
}

// Whether the bottom bar holds the paint tools: its colour swatches.
bool showsPaintBar(const QImage& shot, const EditorScreen& screen) {
  for (int y = screen.bottom.top(); y <= screen.bottom.bottom(); ++y)
    for (int x = screen.bottom.left(); x <= screen.bottom.right(); ++x)
      if (saturated(shot.pixelColor(x, y))) return true;
  return false;
}

// The main bar's tool buttons, left to right: the runs of columns holding
// the white ink of a glyph or label, gaps between letters bridged.
std::vector<QPoint> toolButtons(const QImage& shot, const EditorScreen& screen) {
  std::vector<QPoint> buttons;
  int start = -1, last = -1;
  const auto close = [&] {
    if (start >= 0) buttons.emplace_back((start + last) / 2, screen.bottom.center().y());
  };
  for (int x = 0; x < shot.width(); ++x) {
    bool ink = false;
    for (int y = screen.bottom.top(); y <= screen.bottom.bottom() && !ink; ++y)
      ink = closeTo(shot.pixelColor(x, y), kWhite, 60);
    if (!ink) continue;
    if (start < 0 || x - last > 10) {
      close();
      start = x;
    }
    last = x;
  }
  close();
  return buttons;
}

// The white ink at the right end of the top bar, clear of the redo button:
// Done or Apply there.
std::optional<QPoint> rightmostBarButton(const QImage& shot, const EditorScreen& screen) {
  const std::optional<QRect> ink = boundsNear(shot, kWhite, QRect(screen.top.right() - 66, 0, 67, kTopBar), 40);
  if (!ink) return std::nullopt;
  return ink->center();
}

// The photo: wider than the editor's 2000 x 2000 output allows.
bool writePhoto(const QString& path) {
  QDir().mkpath(QFileInfo(path).absolutePath());
  QImage photo(2400, 1800, QImage::Format_RGB32);
  photo.fill(kPhoto);
  return photo.save(path, "JPEG", 95);
}

TEST(Bundle, APhotoPaintedInTheEditorReplacesItsRollItem) {
  XSession x;
  ASSERT_TRUE(x.ok());
  BundleCopy bundle;
  const QString takenAt = QStringLiteral("2024-05-02T10:00:00.000Z");
  const auto prepare = [&](const QString& home) {
    const QString photo = home + kFolder + QLatin1Char('/') + kName;
    ASSERT_TRUE(writePhoto(photo));
    ASSERT_TRUE(storeRollForHome(
        home, nlohmann::json::array({rollItem(photo, "photo", "image/jpeg", takenAt.toStdString().c_str())})));
  };
  Program program(x, bundle.program(), {}, {}, prepare, {QStringLiteral("KELVO_CAMERA_SYNTHETIC=1")});
  const QString preferences = program.home() + kSupport + QStringLiteral("/preferences.json");
  const QString original = program.home() + kFolder + QLatin1Char('/') + kName;
  const auto window = waitForWindow(x);
  ASSERT_TRUE(window) << "no window titled " << kTitle.toStdString();

  // The card's "Edit photo", its first action tile, under the card's
  // picture: the page is turned down until it shows.
  QImage shot;
  const std::optional<QPoint> edit = waitForActionTile(x, *window, 1, shot, kPatience);
  saveShot(shot, QStringLiteral("photo_edit_home.png"));
  ASSERT_TRUE(edit) << "no Edit photo on the card";
  ASSERT_TRUE(x.click(*window, edit->x(), edit->y()));

  // The editor on the decoded photo, its five tools in the bottom bar:
  // text, crop and rotate, paint, tune, filter.
  std::optional<EditorScreen> editor;
  std::vector<QPoint> tools;
  const std::optional<QPoint> paint = waitForSettled(
      x, *window, "paint tool",
      [&](const QImage& look) -> std::optional<QPoint> {
        editor = editorOf(look);
        if (!editor || showsPaintBar(look, *editor)) return std::nullopt;
        if ((tools = toolButtons(look, *editor)).size() != 5) return std::nullopt;
        return tools[2];
      },
      shot, kPatience);
  saveShot(shot, QStringLiteral("photo_edit_editor.png"));
  ASSERT_TRUE(paint) << "the editor did not open on the photo (" << tools.size() << " tools)";

  ASSERT_TRUE(x.click(*window, paint->x(), paint->y()));
  const bool painting = waitUntil(
      [&] {
        shot = x.grab(*window);
        return (editor = editorOf(shot)) && showsPaintBar(shot, *editor);
      },
      kPatience);
  saveShot(shot, QStringLiteral("photo_edit_paint.png"));
  ASSERT_TRUE(painting) << "the paint tools did not open";

  // A white pen stroke across the middle of the picture, left to right.
  const QRect picture = editor->picture;
  const int strokeY = picture.center().y();
  ASSERT_TRUE(x.drag(*window, picture.left() + picture.width() * 3 / 10, strokeY,
                     picture.left() + picture.width() * 7 / 10, strokeY));
  const QRect along(picture.left() + picture.width() * 2 / 5, strokeY - 12, picture.width() / 5, 24);
  const bool drawn = waitUntil(
      [&] {
        shot = x.grab(*window);
        return pixelsNear(shot, kWhite, along) > along.width() * 2;
      },
      kPatience);
  saveShot(shot, QStringLiteral("photo_edit_stroke.png"));
  ASSERT_TRUE(drawn) << "no stroke on the picture";

  // Apply, the rightmost of the top bar, closes the paint tools.
  // The rightmost of the top bar, once it stands still.
  const PointFinder barButton = [](const QImage& look) -> std::optional<QPoint> {
    const std::optional<EditorScreen> screen = editorOf(look);
    if (!screen) return std::nullopt;
    return rightmostBarButton(look, *screen);
  };
  const std::optional<QPoint> apply = waitForSettled(x, *window, "Apply", barButton, shot, kPatience);
  ASSERT_TRUE(apply) << "no Apply";
  ASSERT_TRUE(x.click(*window, apply->x(), apply->y()));
  const bool applied = waitUntil(
      [&] {
        shot = x.grab(*window);
        return (editor = editorOf(shot)) && !showsPaintBar(shot, *editor) && toolButtons(shot, *editor).size() == 5 &&
               pixelsNear(shot, kWhite, along) > along.width() * 2;
      },
      kPatience);
  saveShot(shot, QStringLiteral("photo_edit_applied.png"));
  ASSERT_TRUE(applied) << "the stroke was not applied";

  // Done, now the rightmost of the top bar, saves the edit.
  const std::optional<QPoint> done = waitForSettled(x, *window, "Done", barButton, shot, kPatience);
  ASSERT_TRUE(done) << "no Done";
  ASSERT_TRUE(x.click(*window, done->x(), done->y()));

  nlohmann::json roll;
  const bool replaced = waitForOneReplacedItem(preferences, original, roll, kPatience);
  shot = x.grab(*window);
  saveShot(shot, QStringLiteral("photo_edit_after.png"));
  ASSERT_TRUE(replaced) << roll.dump();
  EXPECT_EQ(roll[0].value("kind", ""), "photo");
  EXPECT_EQ(roll[0].value("mime", ""), "image/jpeg");
  EXPECT_EQ(roll[0].value("takenAt", ""), takenAt.toStdString()) << "the taken time is kept";
  const QString kept = QString::fromStdString(roll[0].value("path", ""));
  EXPECT_TRUE(kept.endsWith(QStringLiteral(".jpg"))) << kept.toStdString();
  EXPECT_TRUE(waitUntil([&] { return !QFileInfo::exists(original); }, kPatience)) << "the first file goes";

  // Scaled into 2000 x 2000, the photo's colour around a white band across
  // its middle from three tenths to seven tenths of its width.
  QFile file(kept);
  ASSERT_TRUE(file.open(QIODevice::ReadOnly)) << kept.toStdString();
  const QByteArray bytes = file.readAll();
  ASSERT_TRUE(bytes.startsWith("\xFF\xD8\xFF")) << "a JPEG";
  const QImage edited = QImage::fromData(bytes, "JPEG");
  ASSERT_FALSE(edited.isNull());
  EXPECT_EQ(edited.size(), QSize(2000, 1500)) << edited.width() << " x " << edited.height();
  const int middle = edited.height() / 2;
  const auto whiteNear = [&](int at) {
    for (int y = middle - edited.height() / 50; y <= middle + edited.height() / 50; ++y)
      if (closeTo(edited.pixelColor(at, y), kWhite, 30)) return true;
    return false;
  };
  for (int tenth : {4, 5, 6}) EXPECT_TRUE(whiteNear(edited.width() * tenth / 10)) << "painted at " << tenth << " tenths";
  for (QPoint away : {QPoint(20, 20), QPoint(edited.width() / 2, edited.height() / 5),
                      QPoint(edited.width() / 10, middle), QPoint(edited.width() * 9 / 10, middle)})
    EXPECT_TRUE(closeTo(edited.pixelColor(away), kPhoto, 12)) << "untouched at " << away.x() << "," << away.y();

  x.requestClose(*window);
  EXPECT_EQ(program.exitCode(60'000), 0);
}

}  // namespace
}  // namespace kelvo::testing
