// A transcript's whole road under a real X server: a sound recording with
// speech in the roll, the speech model in place, a click on its card's
// "Transcribe audio" tile, and the words stored on the roll item.
#include "bundle_copy.h"
#include "program.h"
#include "screen_search.h"
#include "test_support.h"
#include "x_session.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

namespace kelvo::testing {
namespace {

// The item tiles under a roll card: "Delete" last, in the error container's
// pink; the others in a pale tint.
const QColor kDeletePink(255, 218, 214);
const QColor kTileTint(224, 225, 249);

// The first tile of the row that ends with "Delete": "Transcribe audio".
std::optional<QPoint> firstTile(const QImage& shot) {
  const std::optional<QRect> remove = boundsNear(shot, kDeletePink, QRect(0, 330, shot.width(), shot.height() - 330), 6);
  if (!remove || remove->width() < 40) return std::nullopt;
  const int y = remove->top() + 3;
  for (int x = 0; x < remove->left(); ++x) {
    if (closeTo(shot.pixelColor(x, y), kTileTint, 6)) return QPoint(x + remove->width() / 2, remove->center().y());
  }
  return std::nullopt;
}

void saveShot(const QImage& shot, const QString& name) {
  if (!shot.isNull()) shot.save(QStringLiteral(KELVO_BUNDLE_DIR "/../") + name);
}

bool make(const QString& program, const QStringList& arguments) {
  QProcess process;
  process.start(program, arguments);
  process.waitForFinished(120000);
  return process.exitStatus() == QProcess::NormalExit && process.exitCode() == 0;
}

TEST(Bundle, ARecordingOfTheRollIsTranscribedIntoItsWords) {
  XSession x;
  ASSERT_TRUE(x.ok());
  BundleCopy bundle;
  const auto prepare = [](const QString& home) {
    QDir().mkpath(home + QStringLiteral("/Pictures/Kelvo Norra"));
    const QString folder = home + QStringLiteral("/Documents/camera_roll");
    QDir().mkpath(folder);
    const QString speech = home + QStringLiteral("/speech.wav");
    make("espeak-ng", {"-w", speech, "hello there, this is a test of the transcriber"});
    const QString sound = folder + QStringLiteral("/REC talk.m4a");
    make("ffmpeg", {"-v", "error", "-y", "-i", speech, "-c:a", "aac", sound});
    nlohmann::json item = {{"path", sound.toStdString()},
                           {"name", "REC talk.m4a"},
                           {"mime", "audio/mp4"},
                           {"kind", "audio"},
                           {"takenAt", "2026-12-18T15:00:00.000Z"}};
    const QString support = home + QStringLiteral("/.local/share/Kelvo Norra/Kelvo Norra Camera");
    QDir().mkpath(support);
    QFile::copy(QStringLiteral(KELVO_WHISPER_TEST_MODEL), support + QStringLiteral("/ggml-base.bin"));
    QFile store(support + QStringLiteral("/preferences.json"));
    store.open(QIODevice::WriteOnly);
    // The full list of cards (the browse section's grid is the default),
    // the browse card folded so that the first card is in view.
    const nlohmann::json prefs = {{"camera.openScreens.usedAt", QDateTime::currentMSecsSinceEpoch() - 60 * 1000},
                                  {"camera.compact", false},
                                  {"kelvo.fold.camera.home.browse", false},
                                  {"camera.roll", nlohmann::json::array({item}).dump()}};
    store.write(QByteArray::fromStdString(prefs.dump()));
  };
  Program program(x, bundle.program(), {}, {}, prepare);
  const QString preferences =
      program.home() + QStringLiteral("/.local/share/Kelvo Norra/Kelvo Norra Camera/preferences.json");
  const auto window = waitForWindow(x);
  ASSERT_TRUE(window) << "no window titled " << kTitle.toStdString();

  QImage shot;
  // Clicked once it has stayed where it is for two seconds: the browse card
  // above the list folds as the page opens, moving the cards up, and on a
  // busy machine its animation can stand still between two looks.
  const std::optional<QPoint> tile = waitForSettled(x, *window, "Transcribe audio", firstTile, shot,
                                                    std::chrono::seconds(30), {}, std::chrono::seconds(2));
  const bool shown = tile.has_value();
  saveShot(shot, QStringLiteral("transcript_card.png"));
  ASSERT_TRUE(shown) << "no \"Transcribe audio\" tile";
  ASSERT_TRUE(x.click(*window, tile->x(), tile->y()));

  // The words land on the item in the stored roll.
  std::string roll;
  const bool written = waitUntil(
      [&] {
        QFile file(preferences);
        if (!file.open(QIODevice::ReadOnly)) return false;
        const auto stored = nlohmann::json::parse(file.readAll().toStdString(), nullptr, false);
        if (!stored.is_object() || !stored.contains("camera.roll")) return false;
        if (!stored["camera.roll"].is_string()) return false;
        roll = stored["camera.roll"].get<std::string>();
        return roll.find("\"words\"") != std::string::npos;
      },
      std::chrono::minutes(8));
  saveShot(x.grab(*window), QStringLiteral("transcript_done.png"));
  EXPECT_TRUE(written) << "no words in the stored roll: " << roll;
  x.requestClose(*window);
  EXPECT_EQ(program.exitCode(), 0);
}

}  // namespace
}  // namespace kelvo::testing
