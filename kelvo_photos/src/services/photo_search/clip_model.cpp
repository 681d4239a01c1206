/*
 * Installs, loads and runs the two encoders and the tokenizer that turn pictures and words into
 * unit vectors. ensure() starts one load or joins the running one; the load copies missing files
 * on a worker, opens and probes each encoder, then parses the tokenizer. Each part is stored as
 * soon as it is ready, so a retry after a failure goes on from there. Failures inside a load
 * become a problem text and a false answer, while the embed calls pass their exceptions to the
 * caller. The embed calls start no load themselves, so ensure() has to come first.
 */
#include "services/photo_search/clip_model.h"

#include "services/photo_search/outcome_slot.h"
#include "services/photo_search/photo_vectors.h"

#include "app_folders.h"
#include "debug_log.h"
#include "engine_binding.h"
#include "kelvo/onnx_runtime/onnx_runtime_service.h"
#include "worker.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QThread>

#include <algorithm>
#include <stdexcept>

#if !defined(_WIN32)
#include <unistd.h>
#endif

namespace kelvo {

// One running load, shared by every caller that waits for it.
struct ClipModel::Load : OutcomeSlot<bool> {};

namespace {

// 64 MiB; the standard tokenizer file, 2224081 bytes, is far below it.
constexpr std::int64_t kTokenizerReadLimit = 64LL * 1024 * 1024;
// Copying goes 1 MiB at a time, so a model of over 40 MB is never held in memory whole.
constexpr std::int64_t kCopyChunk = 1 << 20;

// Copies an asset onto `target` through "<target>.part", so a half-written
// copy never takes the model's name; answers false when the application
// does not carry it.
bool copyAsset(const QString& asset, const QString& target) {
  const QString part = target + QStringLiteral(".part");
  try {
    QFile in(asset);
    // Nothing has been written at this point, so an asset that cannot be opened leaves an existing
    // target untouched.
    if (!in.open(QIODevice::ReadOnly)) return false;
    QFile out(part);
    if (!out.open(QIODevice::WriteOnly | QIODevice::Truncate))
      throw std::runtime_error(QStringLiteral("%1 cannot be written: %2").arg(part, out.errorString()).toStdString());
    while (!in.atEnd()) {
      const QByteArray chunk = in.read(kCopyChunk);
      // An empty chunk alone does not tell the end from a failed read; the error state does.
      if (chunk.isEmpty() && in.error() != QFileDevice::NoError)
        throw std::runtime_error(QStringLiteral("%1 cannot be read: %2").arg(asset, in.errorString()).toStdString());
      if (out.write(chunk) != chunk.size())
        throw std::runtime_error(QStringLiteral("%1 cannot be written: %2").arg(part, out.errorString()).toStdString());
    }
    // flush() hands Qt's buffer to the system and fsync() asks for it to reach the disk. Both come
    // before the rename, so that the final name does not stand for data still waiting to be
    // written.
    if (!out.flush())
      throw std::runtime_error(QStringLiteral("%1 cannot be written: %2").arg(part, out.errorString()).toStdString());
#if !defined(_WIN32)
    ::fsync(out.handle());
#endif
    out.close();
    // QFile::rename does not overwrite, so the old file must go first. If the run ends between the
    // two steps the target is missing, and the next load copies it again.
    if (QFile::exists(target) && !QFile::remove(target))
      throw std::runtime_error(QStringLiteral("%1 cannot be replaced").arg(target).toStdString());
    if (!QFile::rename(part, target))
      throw std::runtime_error(QStringLiteral("%1 cannot be renamed").arg(part).toStdString());
  } catch (...) {
    // Both QFile objects were destroyed on leaving the try block, so the partial file is closed by
    // now; Windows would not delete it while open.
    QFile::remove(part);
    throw;
  }
  if (QFile::exists(part)) QFile::remove(part);
  return true;
}

// "a", "a and b", "a, b and c".
QString listed(const QStringList& names) {
  if (names.size() < 2) return names.join(QString());
  return names.mid(0, names.size() - 1).join(QStringLiteral(", ")) + QStringLiteral(" and ") + names.back();
}

// Copies every file that is missing or of another length; only the length
// is compared, never the content. Files neither in the models folder nor
// carried by the application are named together with where they go.
void copyMissing(const std::vector<ClipModelFile>& files, const QString& assets, const QString& models) {
  if (!QDir().mkpath(models))
    throw std::runtime_error(QStringLiteral("the folder %1 cannot be made").arg(models).toStdString());
  QStringList absent;
  for (const ClipModelFile& file : files) {
    const QString target = QDir(models).filePath(file.name);
    const QFileInfo info(target);
    if (info.exists() && info.size() == file.size) continue;
    // Absent files are collected, so one message can name them all, while a failed copy throws and
    // ends the loop at once. A file of the wrong length with no asset to replace it is named here
    // too.
    if (!copyAsset(QDir(assets).filePath(file.name), target)) absent << file.name;
  }
  if (absent.isEmpty()) return;
  // The three texts go into one arg() call, which fills all places at once; a "%1" inside a folder
  // name is then not taken for a place to fill.
  throw std::runtime_error(QStringLiteral("its image-text model is not installed. Put %1 %2 in %3, then search again.")
                               .arg(absent.size() == 1 ? QStringLiteral("its file") : QStringLiteral("its files"),
                                    listed(absent), QDir::toNativeSeparators(QDir(models).absolutePath()))
                               .toStdString());
}

std::string readBounded(const QString& path) {
  QFile file(path);
  if (!file.open(QIODevice::ReadOnly))
    throw std::runtime_error(QStringLiteral("%1 cannot be read: %2").arg(path, file.errorString()).toStdString());
  // Checked before readAll(), so an oversized file is refused without being loaded.
  if (file.size() > kTokenizerReadLimit) throw std::runtime_error("the tokenizer file is too large");
  return file.readAll().toStdString();
}

// Runs a session on one input under its first input name; answers the
// first-named output (else the first one) made unit length.
QCoro::Task<std::vector<float>> embedWith(std::shared_ptr<OnnxSession> session, OnnxTensor input) {
  // The session came by value, so the coroutine's own share keeps it alive while the run is
  // suspended.
  OnnxTensors inputs;
  inputs.emplace(session->inputNames().value(0), std::move(input));
  auto running = session->run(std::move(inputs));
  const OnnxTensors outputs = co_await std::move(running);
  auto output = outputs.find(session->outputNames().value(0));
  if (output == outputs.end()) output = outputs.begin();
  if (output == outputs.end()) throw std::runtime_error("the model gives no output");
  // At unit length, the dot product of two vectors is their cosine similarity.
  std::vector<float> unit = normalized(output->second.values());
  co_return unit;
}

// A batch of one: 1 x 3 x 256 x 256, or 196608 values, in the plane order squarePixels() writes.
OnnxTensor pictureInput(std::vector<float> pixels) {
  return OnnxTensor::ofFloats(std::move(pixels), {1, 3, ClipModel::kSide, ClipModel::kSide});
}

OnnxTensor wordsInput(std::vector<std::int64_t> ids) {
  return OnnxTensor::ofInts(std::move(ids), {1, ClipTokenizer::kLength});
}

// Loads one encoder and checks, on an input of zeros, that it gives a
// vector the index can hold.
QCoro::Task<std::shared_ptr<OnnxSession>> openEncoder(OnnxRuntimeService* service, QString path, int threads,
                                                      bool picture) {
  auto creating = service->createSession(path, threads);
  std::shared_ptr<OnnxSession> session = co_await std::move(creating);
  // The text probe is not all zeros: it holds the start and end markers with nothing between them,
  // the form of an empty text.
  std::vector<std::int64_t> ids(ClipTokenizer::kLength, 0);
  ids[0] = ClipTokenizer::kStart;
  ids[1] = ClipTokenizer::kEnd;
  OnnxTensor probe =
      picture ? pictureInput(std::vector<float>(ClipModel::kPixelValues, 0.0f)) : wordsInput(std::move(ids));
  auto probing = embedWith(session, std::move(probe));
  const std::vector<float> out = co_await std::move(probing);
  // Throwing here drops the session before the caller stores it, so an encoder with the wrong
  // vector length never counts as loaded.
  if (out.size() != static_cast<std::size_t>(kEmbeddingSize))
    throw std::runtime_error(QStringLiteral("the %1 model gives %2 values, not %3")
                                 .arg(picture ? QStringLiteral("picture") : QStringLiteral("text"))
                                 .arg(out.size())
                                 .arg(kEmbeddingSize)
                                 .toStdString());
  co_return session;
}

}  // namespace

ClipModelFiles ClipModelFiles::standard() {
  // The lengths are exact: copyMissing() compares them with the installed files. When a model file
  // changes, its number must change too, or the new file is copied again at every load.
  return {{QStringLiteral("mobileclip_s0_vision.onnx"), 45543630},
          {QStringLiteral("mobileclip_s0_text_int8.onnx"), 42799238},
          {QStringLiteral("mobileclip_s0_tokenizer.json"), 2224081},
          {},
          {}};
}

ClipModel& ClipModel::instance() {
  // Never deleted, so no destructor runs during the exit of the process.
  static ClipModel* model = new ClipModel(ClipModelFiles::standard());
  return *model;
}

ClipModel::ClipModel(ClipModelFiles files) : files_(std::move(files)) {}
ClipModel::~ClipModel() = default;

bool ClipModel::loaded() const { return visionSession_ && textSession_ && tokenizer_; }

QCoro::Task<bool> ClipModel::ensure() {
  std::shared_ptr<Load> state = loading_;
  if (!state) {
    if (loaded()) co_return true;
    state = std::make_shared<Load>();
    // Set before load() is called, because the coroutine runs at once up to its first suspension
    // and clears loading_ itself at the end. Callers arriving meanwhile find this state and wait
    // on it.
    loading_ = state;
    (void)load(state);
  }
  auto waiting = state->wait();
  const bool ok = co_await waiting;
  co_return ok;
}

QCoro::Task<void> ClipModel::load(std::shared_ptr<Load> state) {
  bool ok = false;
  try {
    auto steps = loadSteps();
    co_await std::move(steps);
    problem_.reset();
    ok = true;
  } catch (const std::exception& error) {
    debugLog("photo search model", error);
    problem_ = QStringLiteral("Photo search could not be set up: ") + QString::fromUtf8(error.what());
  }
  // Cleared before anyone is told, so that a listener or a resumed caller that calls ensure()
  // after a failure starts a new load instead of joining the finished one.
  loading_.reset();
  emit changed();
  state->succeed(ok);
}

QCoro::Task<void> ClipModel::loadSteps() {
  QString assets = files_.assetsFolder;
  if (assets.isEmpty() && EngineBinding::context())
    assets = QDir(EngineBinding::context()->assetsFolder()).filePath(QStringLiteral("packages/kelvo_photos/assets/models"));
  const QString models = files_.modelsFolder.isEmpty()
                             ? QDir(AppFolders::applicationSupportPath()).filePath(QStringLiteral("models"))
                             : files_.modelsFolder;
  const std::vector<ClipModelFile> files{files_.vision, files_.text, files_.tokenizer};
  // The lambda holds copies and touches no member, since it runs on another thread.
  auto copying = onWorker([files, assets, models] { copyMissing(files, assets, models); });
  co_await std::move(copying);

  // Two threads are held back, within 2 to 6: 4 cores give 2, 8 give 6, 16 still give 6.
  const int visionThreads = std::clamp(QThread::idealThreadCount() - 2, 2, 6);
  if (!visionSession_ || !textSession_) {
    OnnxRuntimeService* inference = service<OnnxRuntimeService>();
    if (inference == nullptr) throw std::runtime_error("the inference service is not available");
    if (!visionSession_) {
      auto opening = openEncoder(inference, QDir(models).filePath(files_.vision.name), visionThreads, true);
      // The member is set only once the encoder has passed its probe. If the text encoder then
      // fails, this one stays and the next load skips it.
      visionSession_ = co_await std::move(opening);
    }
    if (!textSession_) {
      auto opening = openEncoder(inference, QDir(models).filePath(files_.text.name), 2, false);
      textSession_ = co_await std::move(opening);
    }
  }

  const QString tokenizerPath = QDir(models).filePath(files_.tokenizer.name);
  auto reading = onWorker([tokenizerPath] { return readBounded(tokenizerPath); });
  std::string text = co_await std::move(reading);
  if (!tokenizer_) {
    auto parsing = onWorker([text = std::move(text)] { return ClipTokenizer::fromJson(text); });
    // The last part to be set, so loaded() turns true only here.
    tokenizer_ = std::make_unique<ClipTokenizer>(co_await std::move(parsing));
  }
}

QCoro::Task<std::optional<std::vector<float>>> ClipModel::embedPicture(std::vector<float> pixels) {
  // Needs the picture encoder alone, so it can answer before the rest has loaded.
  if (!visionSession_) co_return std::nullopt;
  auto embedding = embedWith(visionSession_, pictureInput(std::move(pixels)));
  std::optional<std::vector<float>> unit = co_await std::move(embedding);
  co_return unit;
}

QCoro::Task<std::optional<std::vector<float>>> ClipModel::embedWords(QString text) {
  if (!textSession_ || !tokenizer_) co_return std::nullopt;
  // The text is encoded on the calling thread, before the first suspension.
  auto embedding = embedWith(textSession_, wordsInput(tokenizer_->encode(text)));
  std::optional<std::vector<float>> unit = co_await std::move(embedding);
  co_return unit;
}

}  // namespace kelvo
