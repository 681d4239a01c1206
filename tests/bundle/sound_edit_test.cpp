// The sound editor's road through the whole program under a real X server:
// the roll holds a recording and the editor on it was open at the last use
// with a louder volume in its draft; the program reopens the editor, a click
// on Done renders the sound, and the roll holds the edited recording.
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

namespace kelvo::testing {
namespace {

constexpr auto kPatience = std::chrono::seconds(30);
const QString kSupport = QStringLiteral("/.local/share/Kelvo Norra/Kelvo Norra Camera");

void writeText(const QString& path, const std::string& text) {
  QDir().mkpath(QFileInfo(path).absolutePath());
  QFile file(path);
  ASSERT_TRUE(file.open(QIODevice::WriteOnly));
  file.write(QByteArray::fromStdString(text));
}

bool makeRecording(const QString& path) {
  QDir().mkpath(QFileInfo(path).absolutePath());
  QProcess ffmpeg;
  ffmpeg.start(QStringLiteral("ffmpeg"), {QStringLiteral("-v"), QStringLiteral("error"), QStringLiteral("-nostdin"),
                                          QStringLiteral("-f"), QStringLiteral("lavfi"), QStringLiteral("-i"),
                                          QStringLiteral("sine=frequency=440:duration=3"), path});
  return ffmpeg.waitForFinished(60'000) && ffmpeg.exitCode() == 0;
}

QByteArray contentOf(const QString& path) {
  QFile file(path);
  return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// The editor shows: its strips carry the play line and the overview's frame
// in the theme's red, far more of it than any other screen draws.
bool showsTheEditor(const QImage& shot) {
  if (shot.isNull()) return false;
  int red = 0;
  for (int y = 56; y < shot.height() / 2; ++y)
    for (int x = 0; x < shot.width(); ++x) {
      const QColor c = shot.pixelColor(x, y);
      if (c.red() > 140 && c.green() < 90 && c.blue() < 90) ++red;
    }
  return red > 2000;
}

TEST(Bundle, ASoundEditedInTheEditorReplacesItsRecordingInTheRoll) {
  XSession x;
  ASSERT_TRUE(x.ok());
  BundleCopy bundle;
  QString recording;
  const auto prepare = [&recording](const QString& home) {
    recording = home + QStringLiteral("/Documents/camera_roll/REC 2024-05-02 10.00.00.m4a");
    ASSERT_TRUE(makeRecording(recording));
    QDir().mkpath(home + QStringLiteral("/Pictures"));
    const nlohmann::json roll =
        nlohmann::json::array({rollItem(recording, "audio", "audio/mp4", "2024-05-02T10:00:00.000Z")});
    const nlohmann::json screens = nlohmann::json::array({{{"s", "edit"}, {"path", recording.toStdString()}}});
    const nlohmann::json preferences = {{"camera.roll", roll.dump()},
                                        {"camera.openScreens", screens.dump()},
                                        {"camera.openScreens.usedAt", QDateTime::currentMSecsSinceEpoch()}};
    writeText(home + kSupport + QStringLiteral("/preferences.json"), preferences.dump());
    // The unfinished edit: twice as loud.
    const QString key = QString::fromLatin1(
        QCryptographicHash::hash(recording.toUtf8(), QCryptographicHash::Sha1).toHex().left(20));
    writeText(home + kSupport + QStringLiteral("/drafts/audio_edit-") + key + QStringLiteral(".json"),
              R"({"volume":2})");
  };
  Program program(x, bundle.program(), {}, {}, prepare);
  const QString preferences = program.home() + kSupport + QStringLiteral("/preferences.json");
  const QByteArray original = contentOf(recording);
  const auto window = waitForWindow(x);
  ASSERT_TRUE(window) << "no window titled " << kTitle.toStdString();

  QImage shot;
  const bool editing = waitUntil(
      [&] {
        shot = x.grab(*window);
        return showsTheEditor(shot);
      },
      kPatience);
  saveShot(shot, QStringLiteral("sound_editor.png"));
  ASSERT_TRUE(editing) << "the sound editor did not reopen";

  // "Done" is the text action just left of the bar's hints button.
  ASSERT_TRUE(x.click(*window, shot.width() - 77, 28));
  // The edit takes the recording's place and, once the old file is gone,
  // its name.
  nlohmann::json roll;
  const bool replaced = waitUntil(
      [&] {
        roll = storedRoll(preferences);
        return roll.size() == 1 && !roll[0].contains("replacing") && roll[0].value("path", "") == recording.toStdString() &&
               contentOf(recording) != original;
      },
      kPatience);
  ASSERT_TRUE(replaced) << roll.dump();
  EXPECT_EQ(roll[0].value("mime", ""), "audio/mp4");
  EXPECT_EQ(roll[0].value("kind", ""), "audio");
  EXPECT_EQ(QDir(QFileInfo(recording).absolutePath()).entryList({QStringLiteral("*.m4a")}, QDir::Files),
            QStringList{QFileInfo(recording).fileName()})
      << "the old file goes";
  // The draft and the working folder go once the roll holds the result.
  EXPECT_TRUE(waitUntil([&] { return QDir(program.home() + kSupport + QStringLiteral("/audio_edit")).isEmpty(); },
                        kPatience))
      << "the working folder goes";

  x.requestClose(*window);
  EXPECT_EQ(program.exitCode(), 0);
}

}  // namespace
}  // namespace kelvo::testing
