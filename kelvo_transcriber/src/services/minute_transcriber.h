// One range of a recording at a time: FFmpeg cuts it out as a 16 kHz mono
// WAV piece, which is recognised (by the first transcriber when one is set
// and answers, else by the speech transcriber) and placed at its time in
// the recording. Also the recording's length as FFmpeg reports it.
#pragma once

#include "services/timed_words.h"

#include <QString>

#include <qcoro/qcorotask.h>

#include <chrono>
#include <functional>
#include <optional>
#include <vector>

namespace kelvo {

class MinuteTranscriber {
 public:
  using Duration = std::chrono::microseconds;
  // Asked before the speech transcriber for every piece: the piece's words
  // with times from its start, or nothing.
  using FirstTranscriber =
      std::function<QCoro::Task<std::optional<std::vector<TimedWords>>>(QString piece, Duration length)>;
  static inline FirstTranscriber firstTranscriber;

  // The words of [start, start + length) of the file, times from the file's
  // start, recognised in `language` (none: the settings' language now);
  // nothing when the piece cannot be cut or recognised.
  static QCoro::Task<std::optional<std::vector<TimedWords>>> transcribePiece(
      QString path, Duration start, Duration length, std::optional<QString> language = std::nullopt);
  // The file's length in seconds as FFmpeg reports it; nothing without one.
  static QCoro::Task<std::optional<double>> secondsOf(QString path);

  // The length in FFmpeg's description of an input: its first line that
  // begins "Duration: h:m:s.f" (after its level tag), when above zero and
  // short enough that its microseconds an int64 holds. Reads outside text.
  static std::optional<double> secondsInLog(const QString& log);
  // A piece's spans tidied (empty ones dropped), clamped to the piece and
  // moved to its place at `start`.
  static std::vector<TimedWords> placed(const std::vector<TimedWords>& spans, Duration start, Duration length);
};

}  // namespace kelvo
