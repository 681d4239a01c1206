// The loudness peaks of a 16-bit PCM WAV file for the waveform: its channel
// count, its length in milliseconds and one peak (0 to 1) for every
// rate ÷ 100 frames. The file comes from outside the program: the reader
// walks its chunks with checked 64-bit arithmetic and reads the samples in
// bounded blocks, never the whole file at once.
#pragma once

#include "kelvo/engine/sentence_error.h"

#include <QIODevice>
#include <QString>

#include <qcoro/qcorotask.h>

#include <cstdint>
#include <memory>
#include <stdexcept>
#include <vector>

namespace kelvo {

// A failure of the reader with its sentence for the user.
class SoundWavError : public SentenceError {
 public:
  explicit SoundWavError(const char* message) : SentenceError(QString::fromUtf8(message)) {}
  SoundWavError(const char* message, const QString& detail)
      : SentenceError(QString::fromUtf8(message), (QString::fromUtf8(message) + u' ' + detail).toStdString()) {}
};

struct SoundWav {
  int channels = 0;
  std::int64_t length = 0;
  // Shared so the waveform can tell by identity that the peaks are the same.
  std::shared_ptr<const std::vector<float>> peaks;

  // Reads the file at `path` on a short-lived worker.
  static QCoro::Task<SoundWav> read(QString path);
};

// The reader itself, synchronous: over a file, or over any open device
// (the fuzz target feeds it bytes through a buffer). Fails with
// SoundWavError ("Not a WAV file.", "The WAV file has no sound in it.",
// "Not 16-bit sound.", "Could not read the WAV file.").
SoundWav readSoundWav(const QString& path);
SoundWav readSoundWav(QIODevice& device);

}  // namespace kelvo
