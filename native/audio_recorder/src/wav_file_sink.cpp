/*
 * Builds a 16-bit PCM WAV file whose length is unknown until recording ends. A header with a zero
 * data size reserves the first 44 bytes, samples are appended and counted, and finishing trims the
 * file and overwrites that header. One mutex guards the file, the byte count and the failure flag,
 * so begin() must succeed before samples arrive, and finishing closes the file to later ones.
 */
#include "wav_file_sink.h"

#include <QMutexLocker>
#include <QtEndian>

#include <limits>

namespace kelvo {
namespace {

void put32(QByteArray& bytes, std::uint32_t value) {
  char buffer[4];
  qToLittleEndian(value, buffer);
  bytes.append(buffer, 4);
}
void put16(QByteArray& bytes, std::uint16_t value) {
  char buffer[2];
  qToLittleEndian(value, buffer);
  bytes.append(buffer, 2);
}

}  // namespace

QByteArray wavHeader(int sampleRate, int channels, std::uint32_t dataBytes) {
  const auto blockAlign = std::uint16_t(channels * 2);
  QByteArray header;
  header.append("RIFF");
  // The RIFF size leaves out its own first 8 bytes: 44 - 8 = 36, plus the samples.
  put32(header, 36 + dataBytes);
  header.append("WAVEfmt ");
  put32(header, 16);
  put16(header, 1);  // PCM
  put16(header, std::uint16_t(channels));
  put32(header, std::uint32_t(sampleRate));
  // Bytes per second: 16000 Hz mono gives 16000 * 2 = 32000.
  put32(header, std::uint32_t(sampleRate) * blockAlign);
  put16(header, blockAlign);
  put16(header, 16);
  header.append("data");
  put32(header, dataBytes);
  return header;
}

WavFileSink::WavFileSink(QString path, int sampleRate, int channels)
    : file_(std::move(path)), sampleRate_(sampleRate), channels_(channels) {}

bool WavFileSink::begin() {
  QMutexLocker hold(&lock_);
  if (!file_.open(QIODevice::WriteOnly | QIODevice::Truncate) || file_.write(wavHeader(sampleRate_, channels_, 0)) != 44) {
    setErrorString(file_.errorString());
    return false;
  }
  return open(QIODevice::WriteOnly | QIODevice::Unbuffered);
}

qint64 WavFileSink::writeData(const char* data, qint64 length) {
  QMutexLocker hold(&lock_);
  if (!file_.isOpen()) return length;  // finished: the rest is dropped
  // A WAV file holds at most 4 GB of samples.
  const std::uint64_t room = std::numeric_limits<std::uint32_t>::max() - 36 - dataBytes_;
  const qint64 kept = qint64(std::min<std::uint64_t>(std::uint64_t(length), room));
  if (kept > 0 && file_.write(data, kept) != kept) failed_ = true;
  dataBytes_ += std::uint64_t(kept);
  // The full length is reported even when bytes were dropped, so the writer sees no short write; a
  // failure surfaces in finish().
  return length;
}

bool WavFileSink::finish() {
  QMutexLocker hold(&lock_);
  if (!file_.isOpen()) return !failed_;
  // Whole sample frames only.
  const std::uint64_t frame = std::uint64_t(channels_) * 2;
  // With two channels a frame is 4 bytes, so 1003 bytes are cut to 1000 and the file to 1044.
  const std::uint64_t whole = dataBytes_ - dataBytes_ % frame;
  bool ok = !failed_ && file_.resize(qint64(44 + whole)) && file_.seek(0) &&
            file_.write(wavHeader(sampleRate_, channels_, std::uint32_t(whole))) == 44 && file_.flush();
  if (!ok) setErrorString(file_.errorString().isEmpty() ? QStringLiteral("the file could not be completed")
                                                        : file_.errorString());
  file_.close();
  close();
  // Kept so that a repeated call gives the same answer.
  failed_ = !ok;
  return ok;
}

}  // namespace kelvo
