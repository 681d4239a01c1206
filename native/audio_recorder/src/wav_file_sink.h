// A write-only device that keeps 16-bit PCM in a WAV file: the 44-byte
// header goes first with empty sizes, the samples follow as they come, and
// finish() writes the real sizes into the header. Safe to write from the
// audio thread while the application thread finishes.
#pragma once

#include <QFile>
#include <QIODevice>
#include <QMutex>

#include <cstdint>

namespace kelvo {

// The canonical 44-byte header of 16-bit PCM.
QByteArray wavHeader(int sampleRate, int channels, std::uint32_t dataBytes);

class WavFileSink final : public QIODevice {
  Q_OBJECT
 public:
  WavFileSink(QString path, int sampleRate, int channels);
  // Opens the file and writes the header; false with errorString() on failure.
  bool begin();
  // Writes the sizes and closes the file; false when the file could not be completed.
  bool finish();

 protected:
  qint64 readData(char*, qint64) override { return -1; }
  qint64 writeData(const char* data, qint64 length) override;

 private:
  QMutex lock_;
  QFile file_;
  int sampleRate_;
  int channels_;
  std::uint64_t dataBytes_ = 0;
  bool failed_ = false;
};

}  // namespace kelvo
