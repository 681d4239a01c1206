/*
 * Keeps the transcription switches and language in memory and passes changes on to the preference
 * store. The first load() schedules a single read on the event loop, and callers that arrive
 * before it ends wait for loadEnded. Setters work the other way round: the field changes first,
 * then listeners hear of it where the setter notifies, then the write is started. Problems with
 * the store are logged and never reach the caller, so the values in memory stay usable.
 */
#include "services/transcription.h"

#include "background.h"
#include "debug_log.h"
#include "preferences.h"

#include <QTimer>

#include <qcoro/qcorosignal.h>

#include <stdexcept>

namespace kelvo {
namespace {

constexpr const char* kArea = "transcription settings";

// A stored value of another type stops the read there.
bool readBool(const Preferences& store, const QString& key, bool& field) {
  // A missing key counts as success and leaves the default in place; only a value of the wrong
  // type gives false.
  if (!store.containsKey(key)) return true;
  const std::optional<bool> value = store.getBool(key);
  if (!value) {
    debugLog(kArea, QStringLiteral("%1 is not a boolean").arg(key));
    return false;
  }
  field = *value;
  return true;
}

}  // namespace

TranscriptionSettings& TranscriptionSettings::instance() {
  static auto* settings = new TranscriptionSettings();  // lives for the whole run
  return *settings;
}

TranscriptionSettings::TranscriptionSettings(Preferences* store) : store_(store) {}

// The shared store is looked up at each use rather than kept, so store_ stays null for the
// application's own settings.
Preferences& TranscriptionSettings::store() const { return store_ != nullptr ? *store_ : Preferences::instance(); }

QCoro::Task<void> TranscriptionSettings::load() {
  // started_ is set before the timer fires, so several callers in the same turn still cause just
  // one read.
  if (!started_) {
    started_ = true;
    // The store answers from memory: the read ends on the next turn of the
    // event loop, so whoever starts it sees the defaults first.
    QTimer::singleShot(0, this, [this] { read(); });
  }
  // loadEnded comes once per read, so a caller arriving after it would wait without end if it were
  // not let through here. The read itself runs from the event loop and cannot slip in between this
  // check and the wait.
  if (loaded_) co_return;
  auto ended = qCoro(this, &TranscriptionSettings::loadEnded);
  co_await std::move(ended);
}

void TranscriptionSettings::read() {
  try {
    const Preferences& prefs = store();
    model_ = TranscriptionModel::base;
    // The chain stops at the first value of the wrong type. If the videos key holds a text, the
    // two switches before it have already been taken, while videos and everything after it, the
    // language included, keep their present values.
    const bool whole = readBool(prefs, QStringLiteral("transcription.voiceNotes"), voiceNotes_) &&
                       readBool(prefs, QStringLiteral("transcription.callRecordings"), callRecordings_) &&
                       readBool(prefs, QStringLiteral("transcription.videos"), videos_) &&
                       readBool(prefs, QStringLiteral("transcription.voicemails"), voicemails_) &&
                       readBool(prefs, QStringLiteral("transcription.recordings"), recordings_) &&
                       readBool(prefs, QStringLiteral("transcription.preferDevice"), preferDevice_) &&
                       readBool(prefs, QStringLiteral("transcription.autoDownload"), autoDownload_);
    const QString languageKey = QStringLiteral("transcription.language");
    if (whole && prefs.containsKey(languageKey)) {
      if (const std::optional<QString> code = prefs.getString(languageKey)) {
        language_ = *code;
      } else {
        debugLog(kArea, QStringLiteral("%1 is not a text").arg(languageKey));
      }
    }
  } catch (const std::exception& error) {
    debugLog(kArea, error);
  }
  // Set even when the read failed, so that waiting callers are released with the defaults, and set
  // before the signals so that listeners already see loaded() as true.
  loaded_ = true;
  emit changed();
  emit loadEnded();
}

// Puts back the same values as the member initialisers in the class, so a default changed there
// must be changed here too. No signal is sent.
void TranscriptionSettings::resetForTesting() {
  started_ = false;
  loaded_ = false;
  voiceNotes_ = callRecordings_ = videos_ = voicemails_ = recordings_ = preferDevice_ = autoDownload_ = true;
  model_ = TranscriptionModel::base;
  language_ = QStringLiteral("auto");
}

// Listeners are told before the write begins, so they see the new value even if storing it then
// fails. The other notifying setters keep the same order.
void TranscriptionSettings::setVoiceNotes(bool on) {
  voiceNotes_ = on;
  emit changed();
  save(QStringLiteral("transcription.voiceNotes"), on);
}

void TranscriptionSettings::setCallRecordings(bool on) {
  callRecordings_ = on;
  emit changed();
  save(QStringLiteral("transcription.callRecordings"), on);
}

void TranscriptionSettings::setVideos(bool on) {
  videos_ = on;
  emit changed();
  save(QStringLiteral("transcription.videos"), on);
}

void TranscriptionSettings::setVoicemails(bool on) {
  voicemails_ = on;
  emit changed();
  save(QStringLiteral("transcription.voicemails"), on);
}

void TranscriptionSettings::setLanguage(const QString& code) {
  language_ = code;
  emit changed();
  save(QStringLiteral("transcription.language"), code);
}

void TranscriptionSettings::setAutoDownload() {
  autoDownload_ = true;
  save(QStringLiteral("transcription.autoDownload"), true);
}

void TranscriptionSettings::save(const QString& key, bool value) {
  // The write is not awaited here; the try covers what is thrown while it is being started.
  try {
    startLogged(store().setBool(key, value), kArea);
  } catch (const std::exception& error) {
    debugLog(kArea, error);
  }
}

void TranscriptionSettings::save(const QString& key, const QString& value) {
  try {
    startLogged(store().setString(key, value), kArea);
  } catch (const std::exception& error) {
    debugLog(kArea, error);
  }
}

}  // namespace kelvo
