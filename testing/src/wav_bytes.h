// The 44-byte header of a 16-bit PCM WAV, for tests that write their own
// sounds (odd rates, many channels, sparse hours).
#pragma once

#include <QByteArray>
#include <QtGlobal>

namespace kelvo::testing {

inline QByteArray pcmWavHeader(int rate, int channels, quint32 dataBytes) {
  auto le32 = [](quint32 v) { return QByteArray(reinterpret_cast<const char*>(&v), 4); };
  auto le16 = [](quint16 v) { return QByteArray(reinterpret_cast<const char*>(&v), 2); };
  return "RIFF" + le32(36 + dataBytes) + "WAVEfmt " + le32(16) + le16(1) + le16(quint16(channels)) +
         le32(quint32(rate)) + le32(quint32(rate * channels * 2)) + le16(quint16(channels * 2)) + le16(16) +
         "data" + le32(dataBytes);
}

}  // namespace kelvo::testing
