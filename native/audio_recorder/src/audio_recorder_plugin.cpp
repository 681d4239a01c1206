/*
 * Records the default microphone into a WAV file and offers this as a service that the host
 * registers. Starting checks the input and the format, writes the file header through the sink,
 * then lets the audio source push its samples into that sink. Stopping goes the other way: the
 * source is halted first, then the sink completes the file. Starting again and destroying the
 * recorder take that same closing path. Errors are thrown inside coroutines, so they reach the
 * caller when it awaits the task.
 */
#include "kelvo/audio_recorder/audio_recorder_service.h"

#include "wav_file_sink.h"

#include <QAudioDevice>
#include <QAudioFormat>
#include <QAudioSource>
#include <QMediaDevices>

#include <memory>

namespace {

// Records the default audio input with Qt's audio source into our own WAV
// file. The platform's gain, echo and noise processing is whatever the
// input does; nothing is added here.
class QtAudioRecorder final : public kelvo::AudioRecorder {
 public:
  ~QtAudioRecorder() override { end(); }

  QCoro::Task<bool> hasPermission() override { co_return true; }

  QCoro::Task<void> start(QString path, kelvo::AudioRecordingOptions options) override {
    // A recording still running is completed here, before its members are replaced and before the
    // same path could be truncated.
    end();
    const QAudioDevice input = QMediaDevices::defaultAudioInput();
    if (input.isNull()) throw kelvo::AudioRecorderError(kelvo::kNoMicrophone);
    QAudioFormat format;
    format.setSampleRate(options.sampleRate);
    format.setChannelCount(options.channels);
    format.setSampleFormat(QAudioFormat::Int16);
    if (!input.isFormatSupported(format)) {
      throw kelvo::AudioRecorderError("The microphone cannot record 16-bit sound at this rate.");
    }
    auto sink = std::make_unique<kelvo::WavFileSink>(path, options.sampleRate, options.channels);
    if (!sink->begin()) {
      throw kelvo::AudioRecorderError(QStringLiteral("Could not write the recording: %1").arg(sink->errorString()).toStdString());
    }
    auto source = std::make_unique<QAudioSource>(input, format);
    source->start(sink.get());
    // The recorder's members are set after this check, so a failed start leaves it idle and a
    // later stop() answers nothing.
    if (source->error() != QAudio::NoError) {
      sink->finish();
      throw kelvo::AudioRecorderError("The microphone could not be opened.");
    }
    path_ = path;
    sink_ = std::move(sink);
    source_ = std::move(source);
    co_return;
  }

  QCoro::Task<std::optional<QString>> stop() override {
    if (!source_) co_return std::nullopt;
    const QString path = path_;
    QString failure;
    if (!end(&failure))
      throw kelvo::AudioRecorderError(QStringLiteral("Could not write the recording: %1").arg(failure).toStdString());
    co_return path;
  }

 private:
  // Stops and completes the file; false with the reason when the file
  // could not be completed.
  bool end(QString* failure = nullptr) {
    if (source_) source_->stop();
    // The source holds a bare pointer to the sink, so it must go before the sink does.
    source_.reset();
    bool complete = true;
    if (sink_) {
      complete = sink_->finish();
      if (!complete && failure) *failure = sink_->errorString();
    }
    sink_.reset();
    return complete;
  }

  QString path_;
  std::unique_ptr<kelvo::WavFileSink> sink_;
  // Declared after sink_, so it is also destroyed before it.
  std::unique_ptr<QAudioSource> source_;
};

class Implementation final : public kelvo::AudioRecorderService {
 public:
  std::unique_ptr<kelvo::AudioRecorder> create() override { return std::make_unique<QtAudioRecorder>(); }
};

}  // namespace

void KelvoAudioRecorderRegisterWithRegistrar(KelvoRegistrarRef registrar) {
  kelvo::publishService<kelvo::AudioRecorderService>(registrar, new Implementation());
}

namespace kelvo {
KELVO_SERVICE_EXPORT AudioRecorderService* makeAudioRecorderServiceForTesting();
AudioRecorderService* makeAudioRecorderServiceForTesting() { return new Implementation(); }
}  // namespace kelvo
