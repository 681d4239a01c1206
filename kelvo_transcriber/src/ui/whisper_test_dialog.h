// The five-second microphone test: records five seconds from the microphone
// (16 kHz mono WAV), transcribes them and shows what was heard and how long
// it took. Closing it ends the test and deletes the recording.
#pragma once

#include "kelvo/audio_recorder/audio_recorder_service.h"

#include <QElapsedTimer>
#include <QPointer>
#include <QString>
#include <QTimer>
#include <QWidget>

#include <qcoro/qcorotask.h>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>

class QVBoxLayout;

namespace kelvo {

class WhisperTranscriber;

enum class TestStep { recording, transcribing, done, failed };

class WhisperTestDialog final : public QWidget {
  Q_OBJECT
 public:
  explicit WhisperTestDialog(WhisperTranscriber& transcriber, QWidget* parent = nullptr);
  ~WhisperTestDialog() override;

  // Opens the dialog over `context`; completes when it is closed.
  static QCoro::Task<void> show(const QWidget* context, WhisperTranscriber& transcriber);

  // Makes the microphone recorder: the audio recorder service's unless set (tests).
  static inline std::function<std::unique_ptr<AudioRecorder>()> makeRecorder;
  // One tick of the five-second count (tests shorten it).
  static inline std::chrono::milliseconds tick{1000};

  TestStep step() const { return step_; }
  int secondsLeft() const { return secondsLeft_; }
  const QString& heard() const { return heard_; }
  const std::optional<QString>& failure() const { return failure_; }
  const std::optional<QString>& recordingPath() const { return recordingPath_; }

 signals:
  void rebuilt();
  void countdownEnded();

 private:
  QCoro::Task<void> run();
  void fail(const QString& message);
  void rebuild();
  void ticked();

  WhisperTranscriber& transcriber_;
  std::unique_ptr<AudioRecorder> recorder_;
  TestStep step_ = TestStep::recording;
  int secondsLeft_ = 5;
  int percent_ = 0;
  QString heard_;
  std::optional<QString> failure_;
  std::chrono::milliseconds took_{0};
  QTimer* ticker_ = nullptr;
  std::optional<QString> recordingPath_;
  QVBoxLayout* layout_ = nullptr;
};

}  // namespace kelvo
