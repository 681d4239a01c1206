// The bridge to a speech recogniser of the device itself, over the method
// channel "vedivuzave/device_transcriber" (method "transcribe" with "path"
// and "lengthMs"; the reply's "segments" carry "text", optional "startMs"
// and "endMs", and optional "words" of {"text", "ms"}). No desktop has such
// a recogniser: available() is false and the channel is never called.
#pragma once

#include "services/timed_words.h"

#include <QString>
#include <QVariant>

#include <qcoro/qcorotask.h>

#include <chrono>
#include <optional>
#include <vector>

namespace kelvo {

class DeviceTranscriber {
 public:
  using Duration = std::chrono::microseconds;
  static constexpr const char* kChannel = "vedivuzave/device_transcriber";

  static bool available();
  // The words of one WAV piece, times from its start; nothing when the
  // recogniser is not there, fails or hears nothing.
  static QCoro::Task<std::optional<std::vector<TimedWords>>> piece(QString path, Duration length);
  // The reply's segments grouped into spans of at most 9 words, every time
  // clamped to the piece. Throws std::invalid_argument when a segment's
  // "text" or "words" has another type than the contract's. Reads outside data.
  static std::vector<TimedWords> parts(const QVariantList& segments, Duration length);
};

}  // namespace kelvo
