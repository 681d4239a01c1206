// The transcription settings: the stored "transcription." preferences, read
// once per run, with their defaults until that read ends. A change notifier:
// changed() follows every setter (except setAutoDownload) and the read.
#pragma once

#include "enum_names.h"

#include <QObject>
#include <QString>

#include <qcoro/qcorotask.h>

namespace kelvo {

class Preferences;

enum class TranscriptionModel { base };

inline constexpr EnumNames<TranscriptionModel, 1> kTranscriptionModelNames{{{
    {TranscriptionModel::base, "base"},
}}};

class TranscriptionSettings final : public QObject {
  Q_OBJECT
 public:
  static TranscriptionSettings& instance();
  // Settings over a store of their own (tests); the application's store when null.
  explicit TranscriptionSettings(Preferences* store = nullptr);

  bool voiceNotes() const { return voiceNotes_; }
  bool callRecordings() const { return callRecordings_; }
  bool videos() const { return videos_; }
  bool voicemails() const { return voicemails_; }
  bool recordings() const { return recordings_; }
  bool preferDevice() const { return preferDevice_; }
  TranscriptionModel model() const { return model_; }
  bool autoDownload() const { return autoDownload_; }
  // "auto" lets the recogniser tell the language, else a two-letter code.
  const QString& language() const { return language_; }
  bool loaded() const { return loaded_; }

  // The first call reads the preferences; every call completes once that
  // one read has ended.
  QCoro::Task<void> load();

  void setVoiceNotes(bool on);
  void setCallRecordings(bool on);
  void setVideos(bool on);
  void setVoicemails(bool on);
  void setLanguage(const QString& code);
  // Turns the auto-download switch on and stores it, without notifying.
  void setAutoDownload();

  // Tests: forget what was read, so the next load reads again.
  void resetForTesting();

 signals:
  void changed();
  void loadEnded();

 private:
  void read();
  void save(const QString& key, bool value);
  void save(const QString& key, const QString& value);
  Preferences& store() const;

  Preferences* store_;
  bool voiceNotes_ = true;
  bool callRecordings_ = true;
  bool videos_ = true;
  bool voicemails_ = true;
  bool recordings_ = true;
  bool preferDevice_ = true;
  TranscriptionModel model_ = TranscriptionModel::base;
  bool autoDownload_ = true;
  QString language_ = QStringLiteral("auto");
  bool started_ = false;
  bool loaded_ = false;
};

}  // namespace kelvo
