#include "audio_engine.h"

#include "audio_output.h"

#include <QCoreApplication>
#include <QFuture>
#include <QMetaObject>
#include <QtConcurrent/QtConcurrentRun>

#include <qcoro/qcorofuture.h>

namespace kelvo {

AudioEngine& AudioEngine::instance() {
  static auto* engine = new AudioEngine;
  return *engine;
}

AudioEngine::AudioEngine() : notices_(new AudioEngineNotices) {}

QCoro::Task<void> AudioEngine::initialize(Output output) {
  if (thread_) co_return;
  thread_ = new QThread;
  thread_->setObjectName(QStringLiteral("audio mixer"));
  output_ = new AudioOutput(mixer_, output == Output::silent ? QAudioDevice() : AudioOutput::usableDefault());
  output_->moveToThread(thread_);
  QObject::connect(output_, &AudioOutput::lost, notices_, [this] {
    aloud_ = false;
    emit notices_->outputLost();
  });
  thread_->start(QThread::TimeCriticalPriority);
  bool aloud = false;
  QMetaObject::invokeMethod(output_, &AudioOutput::start, Qt::BlockingQueuedConnection, &aloud);
  aloud_ = aloud;
  // The mixer's thread wakes every few milliseconds: it ends with the
  // application object, before the program's ending tears down what it runs.
  qAddPostRoutine([] { AudioEngine::instance().shutDown(); });
}

void AudioEngine::shutDown() {
  if (!thread_) return;
  QMetaObject::invokeMethod(output_, &AudioOutput::shutDown, Qt::BlockingQueuedConnection);
  thread_->quit();
  thread_->wait();
  delete output_;  // its thread has ended
  output_ = nullptr;
  delete thread_;
  thread_ = nullptr;
  aloud_ = false;
}

QCoro::Task<int> AudioEngine::load(QString path) {
  // The worker is given only the path; the outcome carries an error back.
  struct Loaded {
    std::shared_ptr<const AudioSource> source;
    QString error;
  };
  QFuture<Loaded> reading = QtConcurrent::run([path] {
    try {
      return Loaded{loadWavSource(path), {}};
    } catch (const std::exception& error) {
      return Loaded{nullptr, QString::fromUtf8(error.what())};
    }
  });
  Loaded loaded = co_await std::move(reading);
  if (!loaded.source) throw std::runtime_error(loaded.error.toStdString());
  co_return mixer_.addSource(std::move(loaded.source));
}

}  // namespace kelvo
