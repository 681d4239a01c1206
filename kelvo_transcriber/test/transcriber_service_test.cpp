// The speech transcriber's settings, checks, model install and guarded
// reading, with real files, real FFmpeg and a scripted engine.
#include "app_folders.h"
#include "preferences.h"
#include "services/kelvo_transcriber.h"
#include "services/transcription.h"
#include "transcriber_fixture.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSignalSpy>

#include <gtest/gtest.h>

namespace kelvo {
namespace {

using namespace std::chrono_literals;

// The keys are laid out so that the wrongly typed "videos" sits between good ones. The voice note
// and call values before it are taken, while the stored false for voicemails and "de" for the
// language after it are not.
TEST(TranscriptionSettingsTest, ReadsOnceStopsAtAValueOfAnotherTypeAndStoresChanges) {
  testing::ScratchFolder folder;
  const QString file = folder.file("prefs.json");
  {
    QFile out(file);
    ASSERT_TRUE(out.open(QIODevice::WriteOnly));
    out.write(R"({"transcription.voiceNotes": false, "transcription.callRecordings": false,
                  "transcription.videos": "yes", "transcription.voicemails": false,
                  "transcription.language": "de"})");
  }
  Preferences store(file);
  TranscriptionSettings settings(&store);
  QSignalSpy changes(&settings, &TranscriptionSettings::changed);
  EXPECT_TRUE(settings.voiceNotes());  // the default until the read ends
  testing::run(settings.load());
  EXPECT_FALSE(settings.voiceNotes());
  EXPECT_FALSE(settings.callRecordings());
  // The read stopped at "videos": what follows keeps its default.
  EXPECT_TRUE(settings.videos());
  EXPECT_TRUE(settings.voicemails());
  EXPECT_EQ(settings.language(), QStringLiteral("auto"));
  EXPECT_EQ(settings.model(), TranscriptionModel::base);
  // One signal covers the whole load, though two values changed.
  EXPECT_EQ(changes.count(), 1);
  testing::run(settings.load());  // no second read
  EXPECT_EQ(changes.count(), 1);

  settings.setLanguage(QStringLiteral("fr"));
  settings.setVideos(false);
  // One signal for each of the two setters, on top of the one from the load.
  EXPECT_EQ(changes.count(), 3);
  // The default argument equals the value already held, so no signal is sent, yet the value is
  // still written to the store, as the last check shows.
  settings.setAutoDownload();
  EXPECT_EQ(changes.count(), 3);
  testing::run(store.flush());
  EXPECT_EQ(store.getString("transcription.language"), QStringLiteral("fr"));
  EXPECT_EQ(store.getBool("transcription.videos"), false);
  EXPECT_EQ(store.getBool("transcription.autoDownload"), true);
}

class Transcriber : public testing::TranscriberTest {
 protected:
  static QString model() { return AppFolders::applicationSupportPath() + "/ggml-base.bin"; }
  // A file that cannot be opened reads as empty, so comparing the result with known, non-empty
  // content also catches a missing file.
  static QByteArray read(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
  }
  static void write(const QString& path, const QByteArray& bytes) {
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(bytes);
  }
};

// The model first: not carried by the application, where its file goes
// (there is nothing to get ready); carried, that it is to be got ready.
// Then FFmpeg.
TEST_F(Transcriber, ProblemNamesTheModelFirstThenFfmpeg) {
  WhisperTranscriber& transcriber = WhisperTranscriber::instance();
  // PATH belongs to the whole process, so it is saved here and put back before the first ASSERT
  // that could leave the test early.
  const QByteArray path = qgetenv("PATH");
  qputenv("PATH", scratch.path().toUtf8());  // no FFmpeg here
  EXPECT_EQ(testing::run(transcriber.problem()),
            QStringLiteral("The base model is not in this app. Put whisper.cpp's base model quantised as q5_1 "
                           "(ggml-base-q5_1.bin, about 60 MB) at %1 to turn the transcriber on.")
                .arg(QDir::toNativeSeparators(model())));
  // Sixteen filler bytes are enough, because this answer depends on an asset being there and not
  // on its being a usable model.
  putAsset(16);
  EXPECT_EQ(testing::run(transcriber.problem()), QStringLiteral("Download the base model first."));
  installRandomModel();
  // With the 16-byte asset still in place, the random model would differ from it in size and could
  // pass for a damaged copy. Taking the asset folder away leaves FFmpeg as the one thing lacking.
  WhisperTranscriber::assetsFolder = [] { return QString(); };
  const std::optional<QString> noFfmpeg = testing::run(transcriber.problem());
  qputenv("PATH", path);
  ASSERT_TRUE(noFfmpeg.has_value());
  EXPECT_TRUE(noFfmpeg->startsWith("ffmpeg was not found on PATH."));
  // With PATH restored and the model still installed, the same call finds nothing wrong, so the
  // earlier answer came from PATH alone.
  EXPECT_EQ(testing::run(transcriber.problem()), std::nullopt);
}

TEST_F(Transcriber, WithoutTheAssetTheInstallSaysTheModelIsNotInThisApp) {
  WhisperTranscriber& transcriber = WhisperTranscriber::instance();
  try {
    testing::run(transcriber.installModel(TranscriptionModel::base));
    FAIL() << "installed without an asset";
  } catch (const TranscriptionError& error) {
    EXPECT_EQ(error.message(), QStringLiteral("The base model is not in this app."));
  }
  // A failed install must also clear its running mark, or later callers would be told that a copy
  // is still under way.
  EXPECT_FALSE(transcriber.isInstalling(TranscriptionModel::base));
  EXPECT_FALSE(QFileInfo::exists(model()));
  // The start-up copy swallows the same failure.
  testing::run(transcriber.ensureDefaultModel());
}

TEST_F(Transcriber, CallersDuringOneCopyShareItAndItsListenersAreDropped) {
  WhisperTranscriber& transcriber = WhisperTranscriber::instance();
  const QString asset = putAsset(200'000);
  write(model() + ".part", "left over from a copy that was cut off");
  int heard = 0;
  // The task is held without being waited for. The copy already counts as running when the call
  // returns, which lets the second call arrive in the middle of it.
  auto first = transcriber.installModel(TranscriptionModel::base, [&](std::int64_t, std::int64_t) { ++heard; });
  EXPECT_TRUE(transcriber.isInstalling(TranscriptionModel::base));
  auto second = transcriber.installModel(TranscriptionModel::base, [&](std::int64_t, std::int64_t) { ++heard; });
  // Both tasks have to finish, although one copy serves them. The stale .part file must neither
  // end up in the model nor stay behind.
  testing::run(std::move(first));
  testing::run(std::move(second));
  EXPECT_FALSE(transcriber.isInstalling(TranscriptionModel::base));
  EXPECT_EQ(heard, 0);
  EXPECT_EQ(read(model()), read(asset));
  EXPECT_FALSE(QFileInfo::exists(model() + ".part"));
  EXPECT_TRUE(transcriber.isInstalled(TranscriptionModel::base));
}

TEST_F(Transcriber, ADamagedCopyIsTakenAgainAndAGoodOneIsKept) {
  WhisperTranscriber& transcriber = WhisperTranscriber::instance();
  const QString asset = putAsset(5000);
  // Two kinds of damage: an empty file, and 1234 bytes where the asset has 5000. The second round
  // overwrites the good copy made by the first, so each starts from a bad model.
  for (const QByteArray& damaged : {QByteArray(), QByteArray(1234, 'x')}) {
    write(model(), damaged);
    EXPECT_FALSE(transcriber.isInstalled(TranscriptionModel::base));
    testing::run(transcriber.ensureDefaultModel());
    EXPECT_EQ(read(model()), read(asset));
  }
  // A good copy is never written again.
  const QDateTime before = QFileInfo(model()).lastModified();
  // The asset now has other contents but the same length, and the installed copy still counts as
  // good. The contents are checked as well as the time, since a quick rewrite could leave the same
  // timestamp: the model must still hold 'm' and not 'n'.
  write(asset, QByteArray(5000, 'n'));
  testing::run(transcriber.installModel(TranscriptionModel::base));
  EXPECT_EQ(QFileInfo(model()).lastModified(), before);
  EXPECT_EQ(read(model()), QByteArray(5000, 'm'));
}

TEST_F(Transcriber, TheStartUpCopyRunsWithAutoDownloadOff) {
  testing::run(Preferences::instance().setBool("transcription.autoDownload", false));
  // Forgets the settings loaded so far, so that the stored false is what gets read next.
  TranscriptionSettings::instance().resetForTesting();
  putAsset(3000);
  testing::run(WhisperTranscriber::instance().ensureDefaultModel());
  // Shows that the setting really was read as off, so the copy was not made merely because the
  // default is on.
  EXPECT_FALSE(TranscriptionSettings::instance().autoDownload());
  EXPECT_EQ(QFileInfo(model()).size(), 3000);
  // The shared preferences outlive this test, so the key is removed for those that follow.
  testing::run(Preferences::instance().remove("transcription.autoDownload"));
}

TEST_F(Transcriber, ReadingConvertsIntoTheTemporaryFolderAndDeletesTheCopyAfterwards) {
  // The random model only satisfies the check for an installed model; the scripted engine does the
  // recognising.
  installRandomModel();
  testing::ScriptedEngine& engine = script();
  QStringList heardFiles;
  // Keeps the path the engine is handed, which tells a temporary copy from the original file.
  engine.words = [&](const QString& wav) {
    heardFiles << wav;
    return std::vector<TimedWords>{{0ms, 900ms, "hello there"}};
  };
  const QString video = scratch.file("clip.m4a");
  // Two seconds of AAC: not a WAV file, so it has to be converted before the engine can take it.
  ASSERT_TRUE(testing::ffmpeg({"-f", "lavfi", "-i", "sine=frequency=300:duration=2", "-c:a", "aac", video}));
  // A file where the old design put its copy is left alone.
  write(video + ".wav", "not ours");

  TranscriptionSettings::instance().setLanguage("nl");
  const std::vector<TimedWords> words = testing::run(WhisperTranscriber::instance().transcribeTimed(video));
  EXPECT_EQ(words, (std::vector<TimedWords>{{0ms, 900ms, "hello there"}}));
  ASSERT_EQ(heardFiles.size(), 1);
  EXPECT_TRUE(heardFiles[0].startsWith(AppFolders::temporary())) << heardFiles[0].toStdString();
  EXPECT_EQ(engine.languages, QStringList{"nl"});
  EXPECT_EQ(read(video + ".wav"), QByteArray("not ours"));
  EXPECT_TRUE(temporaryFiles("whisper_").isEmpty());

  // A failed recognition deletes its copy too.
  engine.timedFails = true;
  // The engine throws before it calls `words`, so this run adds nothing to `heardFiles`.
  EXPECT_THROW(testing::run(WhisperTranscriber::instance().transcribeTimed(video)), TranscriptionError);
  EXPECT_TRUE(temporaryFiles("whisper_").isEmpty());

  // A file that already is 16 kHz mono is read as it is.
  engine.timedFails = false;
  const QString wav = scratch.file("ready.wav");
  ASSERT_TRUE(testing::ffmpeg({"-i", video, "-ar", "16000", "-ac", "1", "-c:a", "pcm_s16le", wav}));
  testing::run(WhisperTranscriber::instance().transcribeTimed(wav));
  // The engine got the caller's own path, so no temporary copy was made for it.
  EXPECT_EQ(heardFiles.last(), wav);
  // The setter also stores its value, so the default is put back for later tests.
  TranscriptionSettings::instance().setLanguage("auto");
}

TEST_F(Transcriber, ARefusedTranscriptionNeverReachesTheEngine) {
  // The engine is in place before any model is, so the zero count below means the check for the
  // model stopped the call.
  testing::ScriptedEngine& engine = script();
  const QString wav = testing::speech(scratch, "said.wav", 2);
  try {
    testing::run(WhisperTranscriber::instance().transcribe(wav));
    FAIL() << "transcribed without a model";
  } catch (const TranscriptionError& error) {
    EXPECT_EQ(error.message(), WhisperTranscriber::instance().whereTheModelGoes());
  }
  EXPECT_EQ(engine.calls, 0);
  installRandomModel();
  // Raw engine text goes through the same tidying as elsewhere: the tag is dropped, the outer
  // blanks go and the inner run becomes one space.
  engine.text = " [Music]  well   then ";
  EXPECT_EQ(testing::run(WhisperTranscriber::instance().transcribe(wav)), QStringLiteral("well then"));
}

}  // namespace
}  // namespace kelvo
