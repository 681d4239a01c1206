// The process-wide speech transcriber: puts the speech model in place by
// copying it out of the application's assets, says whether transcription
// can run (and why not, in words), and turns one sound or video file into
// plain text or into timed spans with whisper.cpp. Nothing leaves the PC.
#pragma once

#include "services/timed_words.h"
#include "services/transcription.h"
#include "services/transcription_engine.h"

#include <QObject>
#include <QString>

#include <qcoro/qcorotask.h>

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <vector>

namespace kelvo {

class WhisperTranscriber {
 public:
  // Bytes copied so far and bytes in all.
  using InstallListener = std::function<void(std::int64_t received, std::int64_t total)>;

  // The model files among the application's assets (keys below the engine's asset folder).
  static const std::map<TranscriptionModel, QString>& assetMap();

  static WhisperTranscriber& instance();

  // Nothing when transcription can run, else the sentence to show. Checks
  // afresh every time: the model file, then FFmpeg, then the library.
  QCoro::Task<std::optional<QString>> problem();
  // Whether FFmpeg is found, with the lookup the FFmpeg runner uses.
  static bool ffmpegOnPath();
  // Whether a usable copy of the model is in place: a file that is not
  // empty and, while the asset is there to compare with, of the asset's size.
  bool isInstalled(TranscriptionModel model);
  bool isInstalling(TranscriptionModel model) const;
  // Whether the application carries the model's file to copy into place.
  bool carriesModel(TranscriptionModel model) const;
  // The model is not carried: where its file goes to turn the transcriber on.
  QString whereTheModelGoes();
  // Completes when the model file is in place; concurrent callers share
  // one install. Fails with the install's error.
  QCoro::Task<void> installModel(TranscriptionModel model, InstallListener onProgress = {});
  // Copies the base model into place when it is missing; never fails.
  QCoro::Task<void> ensureDefaultModel();

  // The tidied text of the whole file ("" when nothing usable was heard),
  // in `language` (none: the settings' language now).
  QCoro::Task<QString> transcribe(QString path, TranscriptionProgress onProgress = {},
                                  std::optional<QString> language = std::nullopt);
  // The recogniser's segments of the whole file, trimmed, times from its start.
  QCoro::Task<std::vector<TimedWords>> transcribeTimed(QString path, TranscriptionProgress onProgress = {},
                                                       std::optional<QString> language = std::nullopt);

  // Bracketed tags out, white space folded, "" when no letter is left.
  static QString tidy(const QString& text);
  // The model file's path.
  QString pathOf();

  // The speech engine, made on first need.
  SpeechEngine& engine();
  // Makes the engine; tests put a scripted one in.
  static inline std::function<std::unique_ptr<SpeechEngine>()> createEngine = &makeWhisperGgmlEngine;
  // The folder the asset keys lie in: the engine's asset folder unless set (tests).
  static inline std::function<QString()> assetsFolder;
  // Tests: forget the engine and any finished install.
  void resetForTesting();

 private:
  struct Install;
  WhisperTranscriber();
  QCoro::Task<void> download();
  QCoro::Task<void> runInstall(TranscriptionModel model, std::shared_ptr<Install> install);
  std::optional<QString> assetPath(TranscriptionModel model) const;
  template <class T>
  QCoro::Task<T> reading(QString path, std::function<QCoro::Task<T>(QString wav)> operation);

  TranscriptionSettings& settings_;
  std::unique_ptr<SpeechEngine> engine_;
  std::map<TranscriptionModel, std::shared_ptr<Install>> installs_;
  std::map<TranscriptionModel, std::vector<InstallListener>> listeners_;
};

class KelvoTranscriber {
 public:
  // Starts the default model's copy; the application entry does not wait.
  static QCoro::Task<void> ensureModel();
};

// A holder for the words of a recording being made; nothing fills it.
class LiveRecordingTranscript {
 public:
  explicit LiveRecordingTranscript(int bitRate = 64000) : bitRate_(bitRate) {}
  int bitRate() const { return bitRate_; }
  const QString& pendingText() const { return pendingText_; }
  const std::vector<TimedWords>& pendingWords() const { return pendingWords_; }

 private:
  int bitRate_;
  QString pendingText_;
  std::vector<TimedWords> pendingWords_;
};

}  // namespace kelvo
