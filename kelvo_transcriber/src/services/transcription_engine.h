// The speech engine behind the transcriber: one recording (a 16 kHz mono
// 16-bit WAV) in, its text or its timed segments out. Recognition runs on
// a worker; progress percentages reach the listener on the application
// thread.
#pragma once

#include "services/camera_media.h"
#include "services/timed_words.h"

#include <QString>

#include <qcoro/qcorotask.h>

#include <functional>
#include <memory>
#include <vector>

namespace kelvo {

// Whole percentages of one recognition.
using TranscriptionProgress = std::function<void(int percent)>;

// A transcription that cannot run or did not succeed; its message is the
// finished sentence for the user.
class TranscriptionError : public CameraMediaException {
 public:
  using CameraMediaException::CameraMediaException;
};

inline const QString kCouldNotRead = QStringLiteral("The transcriber could not read the recording.");

class SpeechEngine {
 public:
  virtual ~SpeechEngine() = default;
  // Fail with TranscriptionError(kCouldNotRead) when recognition fails.
  virtual QCoro::Task<QString> transcribe(QString wav, QString language, QString model,
                                          TranscriptionProgress onProgress) = 0;
  // One span per segment with text, in the recogniser's order.
  virtual QCoro::Task<std::vector<TimedWords>> transcribeTimed(QString wav, QString language, QString model,
                                                               TranscriptionProgress onProgress) = 0;
  // The model file of `model` in the application-support folder.
  virtual QString modelPath(const QString& model) = 0;
  // Why the engine cannot run at all (its library is missing), or empty.
  virtual QString unavailable() = 0;
};

// The whisper.cpp engine.
std::unique_ptr<SpeechEngine> makeWhisperGgmlEngine();

}  // namespace kelvo
