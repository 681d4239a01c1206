#include "audio_engine.h"

#include "audio_output.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QFuture>
#include <QMetaObject>
#include <QPromise>
#include <QtConcurrent/QtConcurrentRun>

#include <qcoro/qcorofuture.h>

namespace kelvo {

AudioEngine& AudioEngine::instance() {
  static auto* engine = new AudioEngine;
  return *engine;
}

AudioEngine::AudioEngine() : notices_(new AudioEngineNotices) {}

QCoro::Task<void> AudioEngine::initialize(Output output) {
  if (!thread_) {
    thread_ = new QThread;
    thread_->setObjectName(QStringLiteral("audio mixer"));
    server_ = output == Output::automatic;
    output_ = new AudioOutput(mixer_, server_);
    output_->moveToThread(thread_);
    QObject::connect(output_, &AudioOutput::lost, notices_, [this] { emit notices_->outputLost(); });
    thread_->start(QThread::TimeCriticalPriority);
    auto aloud = std::make_shared<QPromise<bool>>();
    ready_ = aloud->future();
    QMetaObject::invokeMethod(output_, [output = output_, aloud] { output->start(aloud); });
    // The mixer's thread wakes every few milliseconds: it ends with the
    // application object, before the program's ending tears down what it runs.
    static const bool ending = [] {
      qAddPostRoutine([] { AudioEngine::instance().shutDown(); });
      return true;
    }();
    Q_UNUSED(ending);
  }
  QFuture<bool> ready = ready_;
  co_await std::move(ready);
}

bool AudioEngine::playsAloud() const { return output_ && output_->aloud(); }

std::optional<int> AudioEngine::play(int source, double volume) {
  // Without a server now, the next voice tries it again: it may be back.
  if (output_ && server_ && !output_->aloud())
    QMetaObject::invokeMethod(output_, &AudioOutput::tryServer, Qt::QueuedConnection);
  return mixer_.play(source, volume);
}

void AudioEngine::shutDown() {
  if (!thread_) return;
  // Nothing on the mixer's thread waits on the sound server, and the
  // server's own threads end on their own: every wait here is bounded, and
  // a thread that still does not end is left to the program's end.
  QMetaObject::invokeMethod(output_, [output = output_] {
    output->shutDown();
    QThread::currentThread()->quit();
  });
  if (thread_->wait(QDeadlineTimer(kEndBound))) {
    delete output_;  // its thread has ended
    delete thread_;
  }
  output_ = nullptr;
  thread_ = nullptr;
  ready_ = {};
  PulseStream::waitForEndings(std::chrono::milliseconds(kEndBound));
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
