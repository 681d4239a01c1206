/*
 * Runs a recording through a speech engine and keeps the model file that engine needs in place. A
 * read first passes the checks of problem(), then goes to the engine as it is when it already is
 * 16 kHz mono PCM, or as a temporary WAV made by FFmpeg and deleted afterwards. The model comes
 * from the application's assets: the first caller for a model starts the copy on a worker, later
 * callers wait on the same shared Install, and its end wakes them all with one result. The engine
 * is made on first need, and even asking for the model's path makes it.
 */
#include "services/kelvo_transcriber.h"

#include "app_folders.h"
#include "background.h"
#include "clock.h"
#include "debug_log.h"
#include "engine_binding.h"
#include "json_files.h"
#include "kelvo/ffmpeg_runner/ffmpeg_programs.h"
#include "services/ffmpeg_arguments.h"
#include "services/ffmpeg_jobs.h"
#include "services/install_signal.h"
#include "services/sound_editor_hooks.h"
#include "services/transcription_engine_io.h"
#include "worker.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>

#include <qcoro/qcorosignal.h>

#include <exception>
#include <stdexcept>

namespace kelvo {
namespace {

const QString kNoFfmpeg = QStringLiteral(
    "ffmpeg was not found on PATH. Install FFmpeg, put its bin folder on PATH and start the app again: it turns the "
    "recordings into the WAV the transcriber reads.");
const QString kNotInThisApp = QStringLiteral("The base model is not in this app.");

// A fresh name in the temporary folder for a converted copy: never beside
// the input (a camera folder) and never over a file that is there.
QString freshWavName() {
  // The counter moves on with every try, so two names made in the same microsecond still differ:
  // at 5000 the first is whisper_5000_0.wav and the next whisper_5000_1.wav. It is a plain static
  // without a lock, so calls must not overlap on several threads.
  static std::int64_t counter = 0;
  const QString folder = AppFolders::temporary();
  QDir().mkpath(folder);
  QString name;
  do {
    name = QStringLiteral("%1/whisper_%2_%3.wav").arg(folder).arg(Clock::nowMicros()).arg(counter++);
  } while (QFileInfo::exists(name));
  return name;
}

// Whether the file already is what the recogniser reads, so it needs no copy.
bool alreadyPcm16kMono(const QString& path) {
  QFile file(path);
  // A file that cannot be opened counts as needing a copy, which leaves it to FFmpeg to try it.
  if (!file.open(QIODevice::ReadOnly)) return false;
  // The start of the file is enough for the check, so a long recording is not read into memory
  // here.
  return isPcm16kMonoWav(file.read(4096));
}

// The 16 kHz mono 16-bit copy of `path`, or nothing when FFmpeg could not
// make it (the input is then read as it is).
QCoro::Task<std::optional<QString>> converted(QString path) {
  const QString copy = freshWavName();
  try {
    auto running = runToCompletion(speechWavArguments(path, std::nullopt, copy));
    FinishedJob job = co_await std::move(running);
    if (job.succeeded()) co_return copy;
    auto reading = logOf(job);
    const QString log = co_await std::move(reading);
    debugLog("whisper", QStringLiteral("ffmpeg ended with %1: %2")
                            .arg(job.returnCode ? QString::number(*job.returnCode) : QStringLiteral("no code"), log));
  } catch (const std::exception&) {
    debugLog("whisper", QStringLiteral(
                            "ffmpeg not found on PATH; passing audio through unconverted. Input must be a 16 kHz mono WAV."));
  }
  // Both ways of failing arrive here, and FFmpeg may have left part of a file behind. Nobody else
  // learns this name when nothing is returned, so it has to be deleted now.
  if (QFileInfo::exists(copy)) QFile::remove(copy);
  co_return std::nullopt;
}

}  // namespace

// Adds nothing to its base; the header can hold shared pointers to it from a forward declaration
// alone.
struct WhisperTranscriber::Install : InstallSignal {};

const std::map<TranscriptionModel, QString>& WhisperTranscriber::assetMap() {
  static const std::map<TranscriptionModel, QString> map = {
      {TranscriptionModel::base, QStringLiteral("packages/kelvo_transcriber/assets/whisper/ggml-base-q5_1.bin")}};
  return map;
}

WhisperTranscriber& WhisperTranscriber::instance() {
  // Never deleted, so coroutines and lambdas that hold `this` cannot outlive it, even while the
  // program's statics are being destroyed.
  static auto* transcriber = new WhisperTranscriber();  // lives for the whole run
  return *transcriber;
}

WhisperTranscriber::WhisperTranscriber() : settings_(TranscriptionSettings::instance()) {}

SpeechEngine& WhisperTranscriber::engine() {
  // createEngine is read only while there is no engine; a replacement put in later takes effect
  // after resetForTesting().
  if (!engine_) engine_ = createEngine();
  return *engine_;
}

void WhisperTranscriber::resetForTesting() {
  engine_.reset();
  installs_.clear();
  listeners_.clear();
}

QString WhisperTranscriber::pathOf() { return engine().modelPath(kTranscriptionModelNames.qname(TranscriptionModel::base)); }

// Joins folder and key without looking at the disk, so callers check that the file exists. With
// the folder /app/assets the base model gives
// /app/assets/packages/kelvo_transcriber/assets/whisper/ggml-base-q5_1.bin. An assetsFolder that
// is set wins over the engine's context, even when it returns an empty string, which means no
// asset.
std::optional<QString> WhisperTranscriber::assetPath(TranscriptionModel model) const {
  const auto found = assetMap().find(model);
  if (found == assetMap().end()) return std::nullopt;
  QString folder;
  if (assetsFolder) {
    folder = assetsFolder();
  } else if (EngineContext* context = EngineBinding::context()) {
    folder = context->assetsFolder();
  }
  if (folder.isEmpty()) return std::nullopt;
  return folder + QLatin1Char('/') + found->second;
}

QCoro::Task<std::optional<QString>> WhisperTranscriber::problem() {
  auto loading = settings_.load();
  co_await std::move(loading);
  // A missing model has two sentences: one when the asset is there to be copied, the other, naming
  // the target path, when the user has to supply the file.
  if (!isInstalled(TranscriptionModel::base))
    co_return carriesModel(TranscriptionModel::base) ? kDownloadModelFirst : whereTheModelGoes();
  if (!ffmpegOnPath()) co_return kNoFfmpeg;
  const QString missing = engine().unavailable();
  if (!missing.isEmpty()) {
    debugLog("whisper", missing);
    co_return QStringLiteral("The speech recogniser of this app could not be loaded. Install the app again.");
  }
  co_return std::nullopt;
}

bool WhisperTranscriber::ffmpegOnPath() {
  const bool found = !findFfmpegProgram(QStringLiteral("ffmpeg")).isEmpty();
  if (!found) debugLog("ffmpeg lookup", QStringLiteral("ffmpeg is not on the search path"));
  return found;
}

QString WhisperTranscriber::whereTheModelGoes() {
  return kNotInThisApp + QStringLiteral(" Put whisper.cpp's base model quantised as q5_1 (ggml-base-q5_1.bin, about "
                                        "60 MB) at %1 to turn the transcriber on.")
                             .arg(QDir::toNativeSeparators(pathOf()));
}

bool WhisperTranscriber::carriesModel(TranscriptionModel model) const {
  const std::optional<QString> asset = assetPath(model);
  return asset && QFileInfo(*asset).isFile();
}

bool WhisperTranscriber::isInstalled(TranscriptionModel model) {
  try {
    (void)model;
    const QFileInfo file(pathOf());
    if (!file.isFile() || file.size() == 0) return false;
    // A damaged copy (cut short, or of another asset) is taken again.
    if (const std::optional<QString> asset = assetPath(TranscriptionModel::base)) {
      const QFileInfo source(*asset);
      // With an asset of 60,000,000 bytes, a copy of 20,000,000 counts as not installed. Without
      // an asset file nothing can be compared, and a file put there by hand passes as long as it
      // is not empty.
      if (source.isFile() && source.size() != file.size()) return false;
    }
    return true;
  } catch (const std::exception& error) {
    debugLog("whisper model", error);
    return false;
  }
}

// An entry exists from the moment installModel() adds it until runInstall() removes it, whether
// the copy worked or not.
bool WhisperTranscriber::isInstalling(TranscriptionModel model) const { return installs_.count(model) != 0; }

QCoro::Task<void> WhisperTranscriber::installModel(TranscriptionModel model, InstallListener onProgress) {
  if (onProgress) listeners_[model].push_back(std::move(onProgress));
  std::shared_ptr<Install> install;
  if (const auto running = installs_.find(model); running != installs_.end()) {
    install = running->second;
  } else {
    install = std::make_shared<Install>();
    // Entered before the run starts: a QCoro task runs at once up to its first suspension, so a
    // copy that fails immediately erases the entry before startLogged() is even reached. Added
    // afterwards, the entry would stay and every later caller would join a finished install.
    installs_[model] = install;
    startLogged(runInstall(model, install), "whisper install");
  }
  // The install may have ended already, and a signal sent earlier is not repeated; waiting for it
  // then would never finish. The local shared pointer keeps the object alive after the map has let
  // go of it.
  if (!install->done) {
    auto finished = qCoro(install.get(), &InstallSignal::ended);
    co_await std::move(finished);
  }
  if (install->error) std::rethrow_exception(install->error);
}

// Catches whatever the copy throws and hands it over through the Install, so each waiter rethrows
// it in its own installModel() call.
QCoro::Task<void> WhisperTranscriber::runInstall(TranscriptionModel model, std::shared_ptr<Install> install) {
  std::exception_ptr failure;
  try {
    auto copying = download();
    co_await std::move(copying);
  } catch (...) {
    failure = std::current_exception();
  }
  // The copy reports no progress: its listeners are dropped unheard.
  installs_.erase(model);
  listeners_.erase(model);
  // Comes after the erasing, because waiters can resume inside this call: they must find
  // isInstalling() false and be able to start a new install.
  install->end(failure);
}

QCoro::Task<void> WhisperTranscriber::download() {
  const QString path = pathOf();
  const std::optional<QString> asset = assetPath(TranscriptionModel::base);
  if (!asset || !QFileInfo(*asset).isFile()) throw TranscriptionError(kNotInThisApp);
  // Asked before the worker starts, since isInstalled() may create the engine. The lambda takes
  // copies of plain values and not `this`, so the worker touches no member.
  const bool usable = isInstalled(TranscriptionModel::base);
  auto copying = onWorker([asset = *asset, path, usable] {
    if (usable) return;
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile source(asset);
    if (!source.open(QIODevice::ReadOnly)) {
      throw std::runtime_error(QStringLiteral("cannot read %1: %2").arg(asset, source.errorString()).toStdString());
    }
    QFile::remove(path + QStringLiteral(".part"));  // a copy cut off by an earlier version
    writeFileAtomic(path, source.readAll());
  });
  co_await std::move(copying);
}

QCoro::Task<void> WhisperTranscriber::ensureDefaultModel() {
  try {
    auto loading = settings_.load();
    co_await std::move(loading);
    if (!settings_.autoDownload() && assetMap().count(TranscriptionModel::base) == 0) co_return;
    // Leaves at once instead of waiting for the install that is under way.
    if (isInstalling(TranscriptionModel::base)) co_return;
    if (!isInstalled(TranscriptionModel::base)) {
      debugLog("whisper", QStringLiteral("downloading the base model"));
      auto installing = installModel(TranscriptionModel::base);
      co_await std::move(installing);
    }
  } catch (const std::exception& error) {
    debugLog("whisper auto-download", error);
  }
}

// The shared path of both transcribe methods: refuse, convert if needed, run `operation` on the
// resulting WAV, clean up, then return or rethrow.
template <class T>
QCoro::Task<T> WhisperTranscriber::reading(QString path, std::function<QCoro::Task<T>(QString wav)> operation) {
  auto asking = problem();
  const std::optional<QString> refusal = co_await std::move(asking);
  if (refusal) throw TranscriptionError(*refusal);
  std::optional<QString> copy;
  if (!alreadyPcm16kMono(path)) {
    auto converting = converted(path);
    copy = co_await std::move(converting);
  }
  // The error is kept rather than let through, so that the temporary copy is deleted on failure
  // too. `copy` is set only for a file made here, so the caller's own recording is never removed.
  std::exception_ptr failure;
  std::optional<T> result;
  try {
    auto running = operation(copy.value_or(path));
    result.emplace(co_await std::move(running));
  } catch (...) {
    failure = std::current_exception();
  }
  if (copy && QFileInfo::exists(*copy) && !QFile::remove(*copy)) {
    debugLog("whisper wav", QStringLiteral("could not delete ") + *copy);
  }
  if (failure) std::rethrow_exception(failure);
  // Reached only without a failure, and then `result` holds a value. The optional spares T a
  // default constructor.
  co_return std::move(*result);
}

QCoro::Task<QString> WhisperTranscriber::transcribe(QString path, TranscriptionProgress onProgress,
                                                   std::optional<QString> language) {
  // Runs after problem() has loaded the settings, so the fallback language is the one set at that
  // moment, not the one at the time of the call.
  std::function<QCoro::Task<QString>(QString)> operation = [this, onProgress, language](QString wav) {
    return engine().transcribe(std::move(wav), language.value_or(settings_.language()), QStringLiteral("base"),
                               onProgress);
  };
  auto running = reading<QString>(std::move(path), std::move(operation));
  const QString text = co_await std::move(running);
  co_return tidy(text);
}

QCoro::Task<std::vector<TimedWords>> WhisperTranscriber::transcribeTimed(QString path,
                                                                         TranscriptionProgress onProgress,
                                                                         std::optional<QString> language) {
  // Differs from transcribe() in that the engine's spans are passed on as they come, without
  // tidy().
  std::function<QCoro::Task<std::vector<TimedWords>>(QString)> operation = [this, onProgress, language](QString wav) {
    return engine().transcribeTimed(std::move(wav), language.value_or(settings_.language()), QStringLiteral("base"),
                                    onProgress);
  };
  auto running = reading<std::vector<TimedWords>>(std::move(path), std::move(operation));
  std::vector<TimedWords> words = co_await std::move(running);
  co_return words;
}

// Tags become a space and not nothing, so "one[noise]two" gives "one two" instead of joining the
// words; folding and trimming must therefore come after. "[Music] 12." shrinks to "12.", has no
// letter and returns an empty string. Letters of any script count.
QString WhisperTranscriber::tidy(const QString& text) {
  static const QRegularExpression tag(QStringLiteral("\\[[^\\]]*\\]"));
  static const QRegularExpression blanks(QStringLiteral("\\s+"), QRegularExpression::UseUnicodePropertiesOption);
  static const QRegularExpression letter(QStringLiteral("\\p{L}"), QRegularExpression::UseUnicodePropertiesOption);
  QString tidied = text;
  tidied.replace(tag, QStringLiteral(" "));
  tidied.replace(blanks, QStringLiteral(" "));
  tidied = tidied.trimmed();
  return tidied.contains(letter) ? tidied : QString();
}

QCoro::Task<void> KelvoTranscriber::ensureModel() { return WhisperTranscriber::instance().ensureDefaultModel(); }

}  // namespace kelvo
