/*
 * Runs Whisper on a WAV file away from the calling thread. Both kinds of transcription go through
 * run(), which builds a request, has a worker read the file and recognise it, and turns an absent
 * answer into TranscriptionError. They differ in whether timestamps are asked for and in what they
 * take from the answer: the joined text or the segments. Progress travels the other way, from the
 * recognising thread through a queued call to the listener.
 */
#include "services/transcription_engine.h"

#include "app_folders.h"
#include "debug_log.h"
#include "services/transcription_engine_io.h"
#include "worker.h"

#include <QCoreApplication>
#include <QFile>
#include <QMetaObject>
#include <QPointer>

#include <chrono>

namespace kelvo {
namespace {

// 16000 samples of 2 bytes make 32000 bytes a second, so 2^31 bytes last about 67,100 seconds. The
// limit also keeps the sample count to at most 2^30, which fits the int that the recogniser takes.
constexpr qint64 kLargestRecording = 1LL << 31;  // about 18 hours of 16 kHz mono

// Percentages from the recognising thread, delivered on the application thread.
std::function<void(int)> posted(TranscriptionProgress onProgress) {
  // An empty listener stays empty instead of being wrapped, so the recogniser can see that no
  // progress callback is needed.
  if (!onProgress) return {};
  QPointer<QCoreApplication> application(QCoreApplication::instance());
  return [application, onProgress](int percent) {
    // Once the application object is gone there is no thread to deliver to, and the percentage is
    // dropped.
    if (!application) return;
    QMetaObject::invokeMethod(application, [onProgress, percent] { onProgress(percent); }, Qt::QueuedConnection);
  };
}

// Reads the WAV and recognises it; nothing when either fails.
std::optional<WhisperAnswer> recogniseFile(const QString& wav, WhisperRequest request) {
  QFile file(wav);
  if (!file.open(QIODevice::ReadOnly) || file.size() > kLargestRecording) {
    debugLog("whisper", QStringLiteral("cannot read ") + wav);
    return std::nullopt;
  }
  std::optional<std::vector<float>> samples = pcm16kMonoSamples(file.readAll());
  if (!samples) {
    // Fed at another rate the recogniser would hear nonsense.
    debugLog("whisper", wav + QStringLiteral(" is not a 16 kHz mono 16-bit WAV"));
    return std::nullopt;
  }
  // Moved rather than copied, because as floats the samples take twice the bytes they had in the
  // file.
  request.samples = std::move(*samples);
  return WhisperLibrary::instance().recognise(request);
}

class WhisperGgmlEngine final : public SpeechEngine {
 public:
  QCoro::Task<QString> transcribe(QString wav, QString language, QString model,
                                  TranscriptionProgress onProgress) override {
    auto running = run(std::move(wav), std::move(language), std::move(model), std::move(onProgress), true);
    const WhisperAnswer answer = co_await std::move(running);
    co_return answer.text;
  }

  QCoro::Task<std::vector<TimedWords>> transcribeTimed(QString wav, QString language, QString model,
                                                       TranscriptionProgress onProgress) override {
    auto running = run(std::move(wav), std::move(language), std::move(model), std::move(onProgress), false);
    const WhisperAnswer answer = co_await std::move(running);
    std::vector<TimedWords> words;
    for (const WhisperSegment& segment : answer.segments) {
      const QString text = segment.text.trimmed();
      if (text.isEmpty()) continue;
      // Whisper counts time in hundredths of a second, hence the factor of ten: a segment time of
      // 150 becomes 1500 ms.
      words.emplace_back(std::chrono::milliseconds(segment.fromTs * 10), std::chrono::milliseconds(segment.toTs * 10),
                         text);
    }
    co_return words;
  }

  QString modelPath(const QString& model) override {
    if (modelFolder_.isEmpty()) modelFolder_ = AppFolders::applicationSupportPath();
    return modelFolder_ + QStringLiteral("/ggml-") + model + QStringLiteral(".bin");
  }

  QString unavailable() override { return WhisperLibrary::instance().problem(); }

 private:
  QCoro::Task<WhisperAnswer> run(QString wav, QString language, QString model, TranscriptionProgress onProgress,
                                 bool noTimestamps) {
    WhisperRequest request;
    // The path is worked out before the worker starts, so the cached modelFolder_ is not touched
    // from the worker's thread.
    request.model = modelPath(model);
    request.language = language;
    request.noTimestamps = noTimestamps;
    request.onProgress = posted(std::move(onProgress));
    // The lambda holds its own copies of the path and the request, so the worker does not depend
    // on this coroutine's locals.
    auto recognising = onWorker([wav, request] { return recogniseFile(wav, request); });
    std::optional<WhisperAnswer> answer = co_await std::move(recognising);
    // The cause has been logged by then; the caller gets one sentence whatever went wrong.
    if (!answer) throw TranscriptionError(kCouldNotRead);
    co_return std::move(*answer);
  }

  QString modelFolder_;  // looked up once
};

}  // namespace

std::unique_ptr<SpeechEngine> makeWhisperGgmlEngine() { return std::make_unique<WhisperGgmlEngine>(); }

}  // namespace kelvo
