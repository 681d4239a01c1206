// Photo search through the whole program under a real X server: the
// stand-in models put into the models folder the way the models README
// tells a user, a roll of a red, a green and a blue photo, the index filled
// in the background, "red" typed into the search box and cleared again.
#include "bundle_copy.h"
#include "program.h"
#include "screen_search.h"
#include "test_support.h"
#include "x_session.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QThread>

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <optional>

#include <signal.h>
#include <sys/stat.h>

namespace kelvo::testing {
namespace {

constexpr auto kPatience = std::chrono::seconds(90);
const QString kSupport = QStringLiteral("/.local/share/Kelvo Norra/Kelvo Norra Camera");
const QString kFolder = QStringLiteral("/Pictures/Kelvo Norra");
const QColor kRed(230, 20, 20);
const QColor kGreen(20, 200, 40);
const QColor kBlue(20, 40, 230);

// The stand-in `from` as the file `name` of the models README, of the
// length the README gives: a model gets a last, ignored text field of the
// model record (its description, which a later copy overrides), the
// tokenizer file trailing spaces.
bool installModel(const QString& from, const QString& folder, const QString& name, qint64 length) {
  QFile source(from);
  if (!source.open(QIODevice::ReadOnly)) return false;
  QByteArray bytes = source.readAll();
  if (name.endsWith(QLatin1String(".json"))) {
    bytes.append(QByteArray(length - bytes.size(), ' '));
  } else {
    const auto varintLength = [](qint64 n) {
      int bytes = 1;
      for (; n >= 0x80; n >>= 7) ++bytes;
      return bytes;
    };
    const qint64 room = length - bytes.size() - 1;  // after the field's tag
    for (int v = 1; v <= 5; ++v) {
      const qint64 text = room - v;
      if (text < 0 || varintLength(text) != v) continue;
      bytes.append(char(0x32));  // field 6 (the description), a length-delimited text
      for (qint64 n = text; ; n >>= 7) {
        if (n < 0x80) {
          bytes.append(char(n));
          break;
        }
        bytes.append(char((n & 0x7f) | 0x80));
      }
      bytes.append(QByteArray(text, ' '));
      break;
    }
  }
  QDir().mkpath(folder);
  QFile target(folder + QLatin1Char('/') + name);
  return bytes.size() == length && target.open(QIODevice::WriteOnly) && target.write(bytes) == length;
}

// The roll, newest first: blue, green, red; with `greenPiped`, a named pipe
// stands under the green photo's name.
bool prepareHome(const QString& home, bool greenPiped = false) {
  const QString models = home + kSupport + QStringLiteral("/models");
  const QString standIn = QStringLiteral(KELVO_STAND_IN_MODELS "/");
  if (!installModel(standIn + QStringLiteral("vision.onnx"), models, QStringLiteral("mobileclip_s0_vision.onnx"), 45543630) ||
      !installModel(standIn + QStringLiteral("text.onnx"), models, QStringLiteral("mobileclip_s0_text_int8.onnx"), 42799238) ||
      !installModel(standIn + QStringLiteral("tokenizer.json"), models, QStringLiteral("mobileclip_s0_tokenizer.json"), 2224081))
    return false;
  const QString folder = home + kFolder;
  QDir().mkpath(folder);
  const QDateTime newest(QDate(2024, 6, 1), QTime(9, 0), Qt::UTC);
  nlohmann::json roll = nlohmann::json::array();
  const QColor colours[] = {kBlue, kGreen, kRed};
  for (int i = 0; i < 3; ++i) {
    const QDateTime at = newest.addSecs(-3600LL * i);
    const QString name = at.toString(QStringLiteral("'Kelvo 'yyyy-MM-dd HH.mm.ss'.jpg'"));
    QFile file(folder + QLatin1Char('/') + name);
    if (greenPiped && colours[i] == kGreen) {
      if (::mkfifo(QFile::encodeName(file.fileName()).constData(), 0644) != 0) return false;
    } else if (!file.open(QIODevice::WriteOnly) || file.write(jpegOf(colours[i], QSize(320, 240))) <= 0) {
      return false;
    }
    roll.push_back(rollItem(file.fileName(), "photo", "image/jpeg", at.toString(Qt::ISODateWithMs).toUtf8().constData()));
  }
  // The compact grid, under the open browse card with its search box; the
  // capture card folded.
  return storeRollForHome(home, roll,
                          {{"camera.compact", true}, {"kelvo.fold.camera.home.browse", true}, {"camera.captureOpen", false}});
}

// Where the tile of a colour begins, when enough of it is shown.
std::optional<QPoint> tileOf(const QImage& shot, QColor colour) {
  if (shot.isNull() || pixelsNear(shot, colour) < 30 * 30) return std::nullopt;
  const std::optional<QRect> bounds = boundsNear(shot, colour, shot.rect());
  return bounds ? std::optional<QPoint>(bounds->topLeft()) : std::nullopt;
}

// Whether the tile of `first` comes before the tiles of the others, in
// reading order; with `othersShown` false, an other may also be left out.
bool comesFirst(const QImage& shot, QColor first, std::initializer_list<QColor> others, bool othersShown = true) {
  const std::optional<QPoint> lead = tileOf(shot, first);
  if (!lead) return false;
  for (const QColor& other : others) {
    const std::optional<QPoint> at = tileOf(shot, other);
    if (!at && !othersShown) continue;
    if (!at) return false;
    const bool before = lead->y() + 8 < at->y() || (std::abs(lead->y() - at->y()) <= 8 && lead->x() < at->x());
    if (!before) return false;
  }
  return true;
}

// The middle height of the search field's row: where the dark icon of the
// view toggle beside the field stands, below the app bar.
std::optional<int> fieldRow(const QImage& shot) {
  if (shot.isNull()) return std::nullopt;
  const QRect beside(shot.width() - 130, 60, 70, shot.height() - 60);
  const std::optional<QRect> icon = boundsNear(shot, QColor(70, 70, 79), beside, 16);
  // The icon is about 20 pixels high; anything of its colour further down is not.
  return icon ? std::optional<int>(icon->top() + 10) : std::nullopt;
}

// Whether something is drawn in `area` of the card's plain ground.
bool drawnIn(const QImage& shot, const QRect& area) {
  const QColor ground = shot.pixelColor(shot.width() - 160, area.center().y());
  int drawn = 0;
  for (int y = area.top(); y <= area.bottom(); ++y)
    for (int x = area.left(); x <= area.right(); ++x) drawn += closeTo(shot.pixelColor(x, y), ground, 24) ? 0 : 1;
  return drawn > 20;
}

// Whether the index status under the field says the index is complete: its
// text is shown at the left, and no "Pause" (nor the bar of the progress
// above it) at the right.
bool indexComplete(const QImage& shot, int field) {
  return drawnIn(shot, QRect(29, field + 38, 110, 46)) && !drawnIn(shot, QRect(shot.width() - 140, field + 50, 110, 40));
}

TEST(Bundle, TypingRedFindsTheRedPhotoFirstAndClearingShowsTheRollAgain) {
  XSession x;
  ASSERT_TRUE(x.ok());
  BundleCopy bundle;
  const auto prepare = [](const QString& home) { ASSERT_TRUE(prepareHome(home)); };
  Program program(x, bundle.program(), {}, {}, prepare, {QStringLiteral("KELVO_CAMERA_SYNTHETIC=1")});
  const auto window = waitForWindow(x);
  ASSERT_TRUE(window) << "no window titled " << kTitle.toStdString();

  // The roll, newest first.
  QImage shot;
  const bool roll = waitUntil(
      [&] {
        shot = x.grab(*window);
        return comesFirst(shot, kBlue, {kGreen, kRed});
      },
      kPatience);
  saveShot(shot, QStringLiteral("search_roll.png"));
  ASSERT_TRUE(roll) << "the roll's three photos are not shown newest first";

  // The search box shows the index's progress until it is complete.
  std::optional<int> field;
  const bool indexed = waitUntil(
      [&] {
        shot = x.grab(*window);
        field = fieldRow(shot);
        return field && indexComplete(shot, *field) && comesFirst(shot, kBlue, {kGreen, kRed});
      },
      kPatience);
  saveShot(shot, QStringLiteral("search_indexed.png"));
  ASSERT_TRUE(indexed) << "the index was not filled";

  // "red" typed into the field: the red photo comes first (the others,
  // far from the words, may not be answers at all).
  // The window is turned to first (its activation focuses the view), then
  // the field is clicked.
  x.focus(*window);
  QThread::msleep(300);
  const std::optional<QPoint> box = waitForSettled(
      x, *window, "search field",
      [](const QImage& look) -> std::optional<QPoint> {
        const std::optional<int> row = fieldRow(look);
        if (!row) return std::nullopt;
        return QPoint(look.width() / 2, *row);
      },
      shot, kPatience);
  ASSERT_TRUE(box) << "the search field does not stand still";
  ASSERT_TRUE(x.click(*window, box->x(), box->y()));
  QThread::msleep(300);
  ASSERT_TRUE(x.keys({'r', 'e', 'd'}));
  const bool found = waitUntil(
      [&] {
        shot = x.grab(*window);
        return comesFirst(shot, kRed, {kGreen, kBlue}, false);
      },
      kPatience);
  saveShot(shot, QStringLiteral("search_red.png"));
  ASSERT_TRUE(found) << "the red photo is not the first answer";

  // Cleared: the roll again, newest first.
  ASSERT_TRUE(x.keys({0xff08, 0xff08, 0xff08}));
  const bool cleared = waitUntil(
      [&] {
        shot = x.grab(*window);
        return comesFirst(shot, kBlue, {kGreen, kRed});
      },
      kPatience);
  saveShot(shot, QStringLiteral("search_cleared.png"));
  EXPECT_TRUE(cleared) << "the roll did not come back";

  x.requestClose(*window);
  EXPECT_EQ(program.exitCode(), 0);
}

TEST(Bundle, ANamedPipeAmongTheRollsPhotosHoldsNothingAndAStopSignalStillEndsTheProgram) {
  XSession x;
  ASSERT_TRUE(x.ok());
  BundleCopy bundle;
  const auto prepare = [](const QString& home) { ASSERT_TRUE(prepareHome(home, true)); };
  Program program(x, bundle.program(), {}, {}, prepare, {QStringLiteral("KELVO_CAMERA_SYNTHETIC=1")});
  const auto window = waitForWindow(x);
  ASSERT_TRUE(window) << "no window titled " << kTitle.toStdString();

  // The photos around the pipe are shown and indexed, the pipe counting
  // as a photo that could not be read.
  QImage shot;
  std::optional<int> field;
  const bool indexed = waitUntil(
      [&] {
        shot = x.grab(*window);
        field = fieldRow(shot);
        return field && indexComplete(shot, *field) && comesFirst(shot, kBlue, {kRed});
      },
      kPatience);
  saveShot(shot, QStringLiteral("search_pipe.png"));
  EXPECT_TRUE(indexed) << "the photos beside the pipe were not shown and indexed";

  ::kill(pid_t(program.process().processId()), SIGTERM);
  EXPECT_EQ(program.exitCode(), 0) << "the stop signal did not end the program";
}

}  // namespace
}  // namespace kelvo::testing
