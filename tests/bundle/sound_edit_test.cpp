// The sound editor's road through the whole program under a real X server:
// the roll holds a recording and the editor on it was open at the last use
// with a louder volume in its draft; the program reopens the editor, a click
// on Done renders the sound, and the roll holds the edited recording. And an
// unfinished sound edit kept through a start: after a kill at any step of a
// rename, and while its sound lies in the bin.
#include "bundle_copy.h"
#include "program.h"
#include "screen_search.h"
#include "sound_server.h"
#include "test_support.h"
#include "x_session.h"

#include <QCryptographicHash>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QProcessEnvironment>

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <algorithm>
#include <chrono>
#include <functional>
#include <optional>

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

bool makeRecording(const QString& path, int seconds = 3) {
  QDir().mkpath(QFileInfo(path).absolutePath());
  QProcess ffmpeg;
  ffmpeg.start(QStringLiteral("ffmpeg"), {QStringLiteral("-v"), QStringLiteral("error"), QStringLiteral("-nostdin"),
                                          QStringLiteral("-f"), QStringLiteral("lavfi"), QStringLiteral("-i"),
                                          QStringLiteral("sine=frequency=440:duration=%1").arg(seconds), path});
  return ffmpeg.waitForFinished(60'000) && ffmpeg.exitCode() == 0;
}

QByteArray contentOf(const QString& path) {
  QFile file(path);
  return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// A home whose roll holds one recording of `seconds` with the sound editor
// on it open at the last use and an unfinished edit twice as loud in its
// draft; answers the recording's path.
QString editorHome(const QString& home, int seconds) {
  const QString recording = home + QStringLiteral("/Documents/camera_roll/REC 2024-05-02 10.00.00.m4a");
  EXPECT_TRUE(makeRecording(recording, seconds));
  QDir().mkpath(home + QStringLiteral("/Pictures"));
  const nlohmann::json roll = nlohmann::json::array({rollItem(recording, "audio", "audio/mp4", "2024-05-02T10:00:00.000Z")});
  const nlohmann::json screens = nlohmann::json::array({{{"s", "edit"}, {"path", recording.toStdString()}}});
  const nlohmann::json preferences = {{"camera.roll", roll.dump()},
                                      {"camera.openScreens", screens.dump()},
                                      {"camera.openScreens.usedAt", QDateTime::currentMSecsSinceEpoch()}};
  writeText(home + kSupport + QStringLiteral("/preferences.json"), preferences.dump());
  const QString key =
      QString::fromLatin1(QCryptographicHash::hash(recording.toUtf8(), QCryptographicHash::Sha1).toHex().left(20));
  writeText(home + kSupport + QStringLiteral("/drafts/audio_edit-") + key + QStringLiteral(".json"), R"({"volume":2})");
  return recording;
}

bool red(QColor c) { return c.red() > 140 && c.green() < 90 && c.blue() < 90; }
bool filled(QColor c) { return saturated(c) && c.blue() > c.red() + 30; }

// The editor's Play/Pause button: the filled circle (32 pixels across) at
// the left of the row below the overview, whose frame is the lowest red at
// the window's middle.
std::optional<QPoint> playButton(const QImage& shot) {
  if (shot.isNull()) return std::nullopt;
  int frame = -1;
  for (int y = 56; y < shot.height() * 3 / 4; ++y)
    if (red(shot.pixelColor(shot.width() / 2, y))) frame = y;
  if (frame < 0) return std::nullopt;
  for (int y = frame + 1; y < shot.height() * 3 / 4; ++y) {
    for (int x = 0; x < shot.width() / 4; ++x) {
      if (!filled(shot.pixelColor(x, y))) continue;
      // The circle's top: its middle lies 16 below, its left edge there.
      const int middle = y + 16;
      int left = 0;
      while (left < shot.width() / 4 && !filled(shot.pixelColor(left, middle))) ++left;
      return QPoint(left + 16, middle);
    }
  }
  return std::nullopt;
}

// Whether the button at `centre` shows Pause: its glyph's middle row is two
// bars, where Play's triangle is one run.
bool showsPause(const QImage& shot, QPoint centre) {
  int runs = 0;
  bool inGlyph = false;
  for (int x = centre.x() - 12; x <= centre.x() + 12; ++x) {
    const QColor c = shot.pixelColor(x, centre.y());
    const bool light = c.lightness() > 200;
    if (light && !inGlyph) ++runs;
    inGlyph = light;
  }
  return runs == 2;
}

// Where the play line stands on row `y` of the waveform: its red column.
std::optional<int> playLine(const QImage& shot, int y) {
  for (int x = 0; x < shot.width(); ++x)
    if (red(shot.pixelColor(x, y))) return x;
  return std::nullopt;
}

TEST(Bundle, ASoundEditedInTheEditorReplacesItsRecordingInTheRoll) {
  XSession x;
  ASSERT_TRUE(x.ok());
  BundleCopy bundle;
  QString recording;
  Program program(x, bundle.program(), {}, {}, [&recording](const QString& home) { recording = editorHome(home, 3); });
  const QString preferences = program.home() + kSupport + QStringLiteral("/preferences.json");
  const QByteArray original = contentOf(recording);
  const auto window = waitForWindow(x);
  ASSERT_TRUE(window) << "no window titled " << kTitle.toStdString();

  QImage shot;
  const bool editing = waitForTheSoundEditor(x, *window, shot, kPatience);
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

// The sound server goes away while the editor plays: the preview pauses
// where it was (or goes on, on the silent clock), and the program, asked to
// close, ends at once with 0.
TEST(Bundle, TheSoundServerGoingAwayWhileTheEditorPlaysStillLetsTheProgramEnd) {
  SoundServer server;
  QString why;
  if (!server.start(&why)) GTEST_SKIP() << "no sound server can run here: " << why.toStdString();
  XSession x;
  ASSERT_TRUE(x.ok());
  BundleCopy bundle;
  // The program's sound goes to this server (the environment names it).
  Program program(x, bundle.program(), {}, {}, [](const QString& home) { editorHome(home, 60); });
  const auto window = waitForWindow(x);
  ASSERT_TRUE(window) << "no window titled " << kTitle.toStdString();
  QImage shot;
  ASSERT_TRUE(waitForTheSoundEditor(x, *window, shot, kPatience)) << "the sound editor did not reopen";
  const auto play = waitForSettled(x, *window, "the Play button", playButton, shot, kPatience);
  ASSERT_TRUE(play);
  ASSERT_FALSE(showsPause(shot, *play));
  ASSERT_TRUE(x.click(*window, play->x(), play->y()));

  // It plays: the button shows Pause and the line moves on from the start.
  const int row = 72;  // the waveform's upper part, above the sound
  const bool playing = waitUntil(
      [&] {
        shot = x.grab(*window);
        return showsPause(shot, *play) && playLine(shot, row).value_or(0) > 40;
      },
      kPatience);
  saveShot(shot, QStringLiteral("sound_editor_playing.png"));
  ASSERT_TRUE(playing) << "the preview never played";
  const int before = *playLine(shot, row);

  server.kill();
  // Paused where it was (Play shows again), or going on (the line moves).
  const bool leftOrOn = waitUntil(
      [&] {
        shot = x.grab(*window);
        return !showsPause(shot, *play) || playLine(shot, row).value_or(0) > before + 80;
      },
      kPatience);
  saveShot(shot, QStringLiteral("sound_editor_server_gone.png"));
  EXPECT_TRUE(leftOrOn) << "the preview stands still, told as playing";

  x.requestClose(*window);
  EXPECT_EQ(program.exitCode(10'000), 0) << "the program did not end within 10 s";
}

// A home whose roll holds one recording with an unfinished edit (twice as
// loud, on a working file of its own), as the editor leaves it, and the
// program that changes the roll in it and may be killed at a named step.
class SoundDraftHome {
 public:
  explicit SoundDraftHome(const QString& home)
      : home_(home), sound_(home + QStringLiteral("/Documents/camera_roll/Interview.m4a")) {}

  QString sound() const { return sound_; }
  QString inSoundFolder(const QString& name) const { return QFileInfo(sound_).absolutePath() + QLatin1Char('/') + name; }
  QString drafts() const { return home_ + kSupport + QStringLiteral("/drafts"); }
  // A write a kill cut off before this start: the start's clean-up removes
  // it last, so its going says the clean-up is over.
  QString writeLeftover() const { return drafts() + QStringLiteral("/photo_edit-00000000000000000000.json.Ab12Cd"); }

  void make() {
    ASSERT_TRUE(makeRecording(sound_));
    QDir().mkpath(home_ + QStringLiteral("/Pictures"));
    ASSERT_TRUE(storeRollForHome(home_, nlohmann::json::array({rollItem(sound_, "audio", "audio/mp4", "2024-05-02T10:00:00.000Z")})));
    const nlohmann::json facts = soundWork(sound_);
    ASSERT_TRUE(facts.contains("source")) << facts.dump();
    const QString work = QString::fromStdString(facts["folder"].get<std::string>()) + QStringLiteral("/step_1.wav");
    ASSERT_TRUE(makeWav(work));
    nlohmann::json draft = {{"work", work.toStdString()}, {"volume", 2}, {"speed", 1}, {"keepPitch", true}, {"semitones", 0}};
    draft["source"] = facts["source"];
    writeText(draftOf(sound_), draft.dump());
    writeText(writeLeftover(), "{");
  }

  // The file of the unfinished edit of the sound at `path`.
  QString draftOf(const QString& path) const {
    const QString key = QString::fromLatin1(QCryptographicHash::hash(path.toUtf8(), QCryptographicHash::Sha1).toHex().left(20));
    return drafts() + QStringLiteral("/audio_edit-") + key + QStringLiteral(".json");
  }
  // The sound editor's working folder of `path` and the mark a draft keeps
  // of the file there, as the program makes them.
  nlohmann::json soundWork(const QString& path) const {
    QProcess helper;
    start(helper, {QStringLiteral("none"), QStringLiteral("soundwork"), path});
    if (!helper.waitForFinished(30'000)) return {};
    return nlohmann::json::parse(helper.readAllStandardOutput().toStdString(), nullptr, false);
  }
  // Changes the roll as the program does, stopping it at `step`; whether
  // it was killed there.
  bool change(const QString& step, const QStringList& change) const {
    QProcess helper;
    helper.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    start(helper, QStringList{step} + change);
    EXPECT_TRUE(helper.waitForFinished(30'000)) << "the helper did not end";
    if (helper.exitStatus() == QProcess::CrashExit) return true;
    EXPECT_EQ(helper.exitCode(), 0);
    return false;
  }

  // The edit the draft of `path` holds: its loudness and its working file
  // (which must lie in the working folder of `path`), or nothing.
  std::optional<QString> keptWorkOf(const QString& path) const {
    QFile file(draftOf(path));
    if (!file.open(QIODevice::ReadOnly)) return std::nullopt;
    const auto draft = nlohmann::json::parse(file.readAll().toStdString(), nullptr, false);
    if (!draft.is_object() || draft.value("volume", 0.0) != 2.0 || !draft.contains("work") || !draft["work"].is_string())
      return std::nullopt;
    const QString work = QString::fromStdString(draft["work"].get<std::string>());
    const QString folder = QString::fromStdString(soundWork(path).value("folder", ""));
    if (!QFileInfo(work).isFile() || QFileInfo(work).absolutePath() != folder) return std::nullopt;
    return work;
  }

 private:
  static bool makeWav(const QString& path) {
    QDir().mkpath(QFileInfo(path).absolutePath());
    QProcess ffmpeg;
    ffmpeg.start(QStringLiteral("ffmpeg"), {QStringLiteral("-v"), QStringLiteral("error"), QStringLiteral("-nostdin"),
                                            QStringLiteral("-f"), QStringLiteral("lavfi"), QStringLiteral("-i"),
                                            QStringLiteral("sine=frequency=660:duration=2"), QStringLiteral("-ar"),
                                            QStringLiteral("44100"), QStringLiteral("-c:a"), QStringLiteral("pcm_s16le"), path});
    return ffmpeg.waitForFinished(60'000) && ffmpeg.exitCode() == 0;
  }

  void start(QProcess& helper, const QStringList& arguments) const {
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("HOME", home_);
    env.insert("XDG_DATA_HOME", home_ + "/.local/share");
    env.insert("XDG_CONFIG_HOME", home_ + "/.config");
    QDir().mkpath(home_ + "/tmp");
    env.insert("TMPDIR", home_ + "/tmp");
    env.insert("QT_QPA_PLATFORM", "offscreen");
    helper.setProcessEnvironment(env);
    const QString support = home_ + kSupport;
    helper.start(QStringLiteral(KELVO_FILE_STEPS_HELPER),
                 QStringList{support + QStringLiteral("/preferences.json"), support} + arguments);
  }

  QString home_;
  QString sound_;
};

// The program started on a home with a sound draft that `changing` changed
// first; its window once the start's clean-up has ended.
struct StartedOn {
  explicit StartedOn(const std::function<void(SoundDraftHome&)>& changing)
      : program(x, bundle.program(), {}, {}, [this, &changing](const QString& made) {
          home.emplace(made);
          home->make();
          changing(*home);
        }) {}

  std::optional<xcb_window_t> cleanedUp() {
    if (!x.ok() || !home) return std::nullopt;
    const std::optional<xcb_window_t> window = waitForWindow(x);
    EXPECT_TRUE(window) << "no window titled " << kTitle.toStdString();
    if (!window) return std::nullopt;
    const bool ended = waitUntil([&] { return !QFileInfo::exists(home->writeLeftover()); }, kPatience);
    EXPECT_TRUE(ended) << "the clean-up did not end";
    return ended ? window : std::nullopt;
  }

  XSession x;
  BundleCopy bundle;
  std::optional<SoundDraftHome> home;
  Program program;
};

// A rename killed at any of its steps: the start finishes it before its
// clean-up judges drafts, so the edit is kept under the name the sound
// has, working file and all, and the editor opens on it.
TEST(Bundle, ASoundsEditIsKeptThroughARenameKilledAtAnyStep) {
  struct Case {
    const char* step;
    bool renamed;  // where the sound lies after the start: its new name, else its old
  };
  for (const Case& c : {Case{"rename: marked", false}, Case{"rename: file renamed", true}, Case{"rename: stored", true},
                        Case{"rename: drafts moved", true}, Case{"none", true}}) {
    SCOPED_TRACE(c.step);
    StartedOn started([&c](SoundDraftHome& made) {
      EXPECT_EQ(made.change(QString::fromLatin1(c.step), {QStringLiteral("rename"), made.sound(), QStringLiteral("Holiday")}),
                std::string(c.step) != "none");
    });
    XSession& x = started.x;
    const std::optional<xcb_window_t> window = started.cleanedUp();
    ASSERT_TRUE(window);
    const SoundDraftHome& home = *started.home;
    const QString renamed = home.inSoundFolder(QStringLiteral("Holiday.m4a"));
    const QString now = c.renamed ? renamed : home.sound();
    const QString other = c.renamed ? home.sound() : renamed;

    const std::optional<QString> work = home.keptWorkOf(now);
    ASSERT_TRUE(work) << "the edit is not kept under " << now.toStdString();
    EXPECT_FALSE(QFileInfo::exists(home.draftOf(other)));

    // "Edit sound", the card's second tile, opens the editor on the kept
    // working file: a fresh start would have made one of its own.
    QImage shot;
    const std::optional<QPoint> edit = waitForActionTile(x, *window, 2, shot, kPatience);
    ASSERT_TRUE(edit) << "no Edit sound on the card";
    ASSERT_TRUE(x.click(*window, edit->x(), edit->y()));
    const bool editing = waitForTheSoundEditor(x, *window, shot, kPatience);
    saveShot(shot, QStringLiteral("sound_editor_after_rename.png"));
    ASSERT_TRUE(editing) << "the sound editor did not open";
    EXPECT_EQ(QDir(QFileInfo(*work).absolutePath()).entryList(QDir::Files), QStringList{QFileInfo(*work).fileName()});
    EXPECT_EQ(home.keptWorkOf(now), work);

    x.requestClose(*window);
    EXPECT_EQ(started.program.exitCode(), 0);
  }
}

// A banner shows under the app bar: a band across the window in the
// banner's dark colour, where the home screen draws its light page.
bool showsABanner(const QImage& shot) {
  for (int y = 58; y < std::min(shot.height(), 160); ++y) {
    int dark = 0;
    for (int x = 16; x < shot.width() - 16; ++x) dark += qGray(shot.pixel(x, y)) < 90 ? 1 : 0;
    if (dark > (shot.width() - 32) * 9 / 10) return true;
  }
  return false;
}

// A sound's draft cut off part-way (a crash while it was written) is kept
// aside by the start's clean-up before any editor reads it, and told on the
// home screen, so that the edit does not seem gone; a whole one is not.
TEST(Bundle, ASoundDraftCutOffIsKeptAsideAtTheStartAndToldOnTheHomeScreen) {
  for (const bool cut : {false, true}) {
    SCOPED_TRACE(cut ? "a cut draft" : "a whole draft");
    StartedOn started([cut](SoundDraftHome& made) {
      if (!cut) return;
      QFile file(made.draftOf(made.sound()));
      ASSERT_TRUE(file.open(QIODevice::ReadWrite));
      ASSERT_TRUE(file.resize(file.size() / 2));
    });
    const std::optional<xcb_window_t> window = started.cleanedUp();
    ASSERT_TRUE(window);
    const SoundDraftHome& home = *started.home;
    const QFileInfo draft(home.draftOf(home.sound()));
    EXPECT_EQ(QDir(home.drafts()).entryList({draft.fileName() + QStringLiteral(".unreadable-*")}, QDir::Files).size(),
              cut ? 1 : 0);
    QImage shot;
    const bool told = waitUntil(
        [&] {
          shot = started.x.grab(*window);
          return showsABanner(shot);
        },
        cut ? std::chrono::milliseconds(kPatience) : std::chrono::milliseconds(2000));
    saveShot(shot, cut ? QStringLiteral("sound_draft_cut_off.png") : QStringLiteral("sound_draft_whole.png"));
    EXPECT_EQ(told, cut);
    started.x.requestClose(*window);
    EXPECT_EQ(started.program.exitCode(), 0);
  }
}

// A sound in the bin keeps its edit through a start, and Put back brings
// it back with the sound.
TEST(Bundle, ASoundInTheBinKeepsItsEditThroughAStartAndComesBackWithIt) {
  StartedOn started([](SoundDraftHome& made) {
    EXPECT_FALSE(made.change(QStringLiteral("none"), {QStringLiteral("trash"), made.sound()}));
  });
  const std::optional<xcb_window_t> window = started.cleanedUp();
  ASSERT_TRUE(window);
  const SoundDraftHome& home = *started.home;
  ASSERT_FALSE(QFileInfo::exists(home.sound()));
  started.x.requestClose(*window);
  ASSERT_EQ(started.program.exitCode(), 0);

  EXPECT_FALSE(home.change(QStringLiteral("none"), {QStringLiteral("restore"), home.sound()}));
  ASSERT_TRUE(QFileInfo(home.sound()).isFile());
  const std::optional<QString> work = home.keptWorkOf(home.sound());
  EXPECT_TRUE(work) << "the edit did not come back with the sound";
  // Its mark names the sound where it is, so the editor takes it up.
  QFile file(home.draftOf(home.sound()));
  ASSERT_TRUE(file.open(QIODevice::ReadOnly));
  const auto draft = nlohmann::json::parse(file.readAll().toStdString(), nullptr, false);
  EXPECT_EQ(draft["source"].value("path", ""), home.sound().toStdString()) << draft.dump();
}

}  // namespace
}  // namespace kelvo::testing
