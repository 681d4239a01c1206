// What the transcriber's tests share: a real FFmpeg job runner published as
// the service, speech recordings made with espeak-ng and FFmpeg, the
// random-weight model put in place as the base model, and a scripted engine
// for what a random model cannot show (real words and their times).
#pragma once

#include "services/kelvo_transcriber.h"
#include "services/transcription_engine.h"
#include "test_support.h"

#include <QString>
#include <QStringList>

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <vector>

namespace kelvo::testing {

// How long a run that recognises with whisper.cpp may take on a machine
// loaded by other builds (a quiet one needs seconds).
inline constexpr std::chrono::minutes kRecognising{8};

// Runs ffmpeg directly (quiet, overwriting); false with a test failure when it fails.
bool ffmpeg(const QStringList& arguments);
// A recording of spoken `text` (espeak-ng), looped or cut to `seconds`,
// written as `name` in `folder` (the extension picks the format).
QString speech(const ScratchFolder& folder, const QString& name, double seconds,
               const QString& text = QStringLiteral("the quick brown fox jumps over the lazy dog"));

// Answers what it was told, and counts its calls.
class ScriptedEngine final : public SpeechEngine {
 public:
  std::function<std::vector<TimedWords>(const QString& wav)> words;
  QString text;
  bool timedFails = false;  // transcribeTimed throws TranscriptionError
  int calls = 0;
  QStringList languages;

  QCoro::Task<QString> transcribe(QString wav, QString language, QString model, TranscriptionProgress) override;
  QCoro::Task<std::vector<TimedWords>> transcribeTimed(QString wav, QString language, QString model,
                                                       TranscriptionProgress onProgress) override;
  QString modelPath(const QString& model) override;
  QString unavailable() override { return {}; }
};

class TranscriberTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite();
  void SetUp() override;
  void TearDown() override;

  // The random model as the installed base model.
  static void installRandomModel();
  // A model asset of `bytes` bytes in an asset folder of the test's; answers its path.
  QString putAsset(int bytes);
  // A scripted engine in place of whisper until the test ends.
  ScriptedEngine& script();
  // The temporary folder's files whose names start with `prefix`.
  static QStringList temporaryFiles(const QString& prefix);

  ScratchFolder scratch;

 private:
  ScriptedEngine* scripted_ = nullptr;
};

}  // namespace kelvo::testing
