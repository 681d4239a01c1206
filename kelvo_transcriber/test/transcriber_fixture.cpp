/*
 * Builds the recordings, model files and engine that the transcriber's tests run on. SetUp and
 * TearDown both reset the shared transcriber and its process-wide hooks, so an asset folder from
 * putAsset or an engine from script does not reach the next test. SetUp also empties the
 * application support folder, where installRandomModel puts its copy. The recording helpers start
 * outside programs: speech has espeak-ng say the text, then passes the result to ffmpeg for length
 * and format.
 */
#include "transcriber_fixture.h"

#include "app_folders.h"
#include "engine_binding.h"
#include "ffmpeg_job_runner.h"
#include "services/transcription.h"
#include "services/transcription_engine_io.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>

namespace kelvo::testing {

bool ffmpeg(const QStringList& arguments) {
  QProcess process;
  // With -nostdin ffmpeg does not read the test's own input, and -v error keeps progress chatter
  // out of stderr, which becomes the text of the test failure.
  process.start(QStringLiteral("ffmpeg"),
                QStringList{QStringLiteral("-v"), QStringLiteral("error"), QStringLiteral("-nostdin"),
                            QStringLiteral("-y")} +
                    arguments);
  process.waitForFinished(120'000);
  if (process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0) {
    ADD_FAILURE() << process.readAllStandardError().toStdString();
    return false;
  }
  return true;
}

QString speech(const ScratchFolder& folder, const QString& name, double seconds, const QString& text) {
  // The extra suffix keeps the raw speech apart from the output even when `name` itself ends in
  // .wav.
  const QString spoken = folder.file(name + QStringLiteral(".espeak.wav"));
  QProcess espeak;
  espeak.start(QStringLiteral("espeak-ng"), {QStringLiteral("-w"), spoken, text});
  espeak.waitForFinished(60'000);
  EXPECT_EQ(espeak.exitCode(), 0) << espeak.readAllStandardError().toStdString();
  const QString out = folder.file(name);
  // -stream_loop -1 repeats the input without end, so -t alone decides the length: 2 seconds is
  // passed as "2.000".
  ffmpeg({QStringLiteral("-stream_loop"), QStringLiteral("-1"), QStringLiteral("-i"), spoken, QStringLiteral("-t"),
          QString::number(seconds, 'f', 3), out});
  QFile::remove(spoken);
  return out;
}

QCoro::Task<QString> ScriptedEngine::transcribe(QString, QString language, QString, TranscriptionProgress) {
  ++calls;
  languages << language;
  co_return text;
}

QCoro::Task<std::vector<TimedWords>> ScriptedEngine::transcribeTimed(QString wav, QString language, QString,
                                                                     TranscriptionProgress onProgress) {
  // Counted before the possible throw, so a failed call shows in `calls` and `languages` too.
  ++calls;
  languages << language;
  if (timedFails) throw TranscriptionError(kCouldNotRead);
  if (onProgress) onProgress(100);
  co_return words ? words(wav) : std::vector<TimedWords>{};
}

QString ScriptedEngine::modelPath(const QString& model) {
  return AppFolders::applicationSupportPath() + QStringLiteral("/ggml-") + model + QStringLiteral(".bin");
}

namespace {
FfmpegJobRunner& realRunner() {
  static FfmpegJobRunner* runner = makeFfmpegJobRunner().release();  // lives for the whole program
  return *runner;
}
}  // namespace

void TranscriberTest::SetUpTestSuite() {
  EngineBinding::setServiceForTesting(FfmpegJobRunner::kRegistrarName, &realRunner());
  // Six threads waiting on each other crawl on a machine shared by many
  // builds; one thread does not wait, and the answers do not depend on the count.
  WhisperRequest::defaultThreads = 1;
}

void TranscriberTest::SetUp() {
  TranscriptionSettings::instance().resetForTesting();
  WhisperTranscriber::instance().resetForTesting();
  WhisperTranscriber::createEngine = &makeWhisperGgmlEngine;
  WhisperTranscriber::assetsFolder = [] { return QString(); };
  // A model left by an earlier test would otherwise count as installed.
  QDir(AppFolders::applicationSupportPath()).removeRecursively();
  QDir().mkpath(AppFolders::applicationSupportPath());
}

void TranscriberTest::TearDown() {
  WhisperTranscriber::instance().resetForTesting();
  WhisperTranscriber::createEngine = &makeWhisperGgmlEngine;
  WhisperTranscriber::assetsFolder = {};
}

void TranscriberTest::installRandomModel() {
  const QString path = AppFolders::applicationSupport() + QStringLiteral("/ggml-base.bin");
  // QFile::copy refuses to overwrite, so an existing model has to go first.
  QFile::remove(path);
  ASSERT_TRUE(QFile::copy(QStringLiteral(KELVO_WHISPER_TEST_MODEL), path));
}

QString TranscriberTest::putAsset(int bytes) {
  const QString folder = scratch.file("assets");
  const QString asset = folder + "/" + WhisperTranscriber::assetMap().at(TranscriptionModel::base);
  QDir().mkpath(QFileInfo(asset).absolutePath());
  // The file is flushed and closed as the function returns, so the caller finds all `bytes` bytes
  // on disk.
  QFile file(asset);
  EXPECT_TRUE(file.open(QIODevice::WriteOnly));
  file.write(QByteArray(bytes, 'm'));
  WhisperTranscriber::assetsFolder = [folder] { return folder; };
  return asset;
}

ScriptedEngine& TranscriberTest::script() {
  auto engine = std::make_unique<ScriptedEngine>();
  scripted_ = engine.get();
  // std::function needs a copyable target and a lambda holding a unique_ptr is not one, hence the
  // shared holder. It gives the engine away once; a further call of the factory returns null.
  auto shared = std::make_shared<std::unique_ptr<ScriptedEngine>>(std::move(engine));
  WhisperTranscriber::createEngine = [shared]() -> std::unique_ptr<SpeechEngine> { return std::move(*shared); };
  WhisperTranscriber::instance().resetForTesting();
  (void)WhisperTranscriber::instance().engine();
  return *scripted_;
}

QStringList TranscriberTest::temporaryFiles(const QString& prefix) {
  return QDir(AppFolders::temporary()).entryList({prefix + QStringLiteral("*")}, QDir::Files);
}

}  // namespace kelvo::testing
