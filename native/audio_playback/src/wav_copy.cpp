/*
 * Decides whether a WAV needs converting and, if so, writes its sound as a plain 16-bit PCM WAV in
 * the temporary folder. Both entry points read the layout first; the copy then gets a complete
 * header, followed by the samples converted one block at a time. Failures are thrown as sentences,
 * and a half-written copy is removed on the way out.
 */
#include "wav_copy.h"

#include "wav_layout.h"

#include <QDir>
#include <QFile>
#include <QTemporaryFile>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <stdexcept>

namespace kelvo {
namespace {

constexpr int kPcm = 1, kFloat = 3, kALaw = 6, kMuLaw = 7;

// Leaves the file open, because the copy goes on to read the samples through the same QFile.
WavLayout layoutOf(QFile& file) {
  if (!file.open(QIODevice::ReadOnly)) throw std::runtime_error("Could not open the sound file.");
  return readWavLayout(file);
}

// The XOR undoes the inversion of every other bit, and a set top bit then means positive. For 0xAA
// it gives 0xFF: 240 + 264 = 504, shifted by 6 to 32256. 0xD5 gives the smallest positive step, 8.
std::int16_t fromALaw(std::uint8_t a) {
  a ^= 0x55;
  int t = (a & 0x0F) << 4;
  const int segment = (a & 0x70) >> 4;
  t += segment == 0 ? 8 : 0x108;
  if (segment > 1) t <<= segment - 1;
  return std::int16_t((a & 0x80) ? t : -t);
}

// The bias 0x84 is added before the shift and taken off after it, so 0xFF decodes to exactly 0.
// 0x00 becomes 252 << 7 = 32256, and the result is 132 - 32256 = -32124.
std::int16_t fromMuLaw(std::uint8_t u) {
  u = ~u;
  int t = ((u & 0x0F) << 3) + 0x84;
  t <<= (u & 0x70) >> 4;
  return std::int16_t((u & 0x80) ? 0x84 - t : t - 0x84);
}

// Full scale is symmetric: 1.0 gives 32767 and -1.0 gives -32767. Clamping doesn't remove a NaN,
// so callers replace non-finite values with 0 first.
std::int16_t fromFloat(double v) { return std::int16_t(std::lround(std::clamp(v, -1.0, 1.0) * 32767.0)); }

// One sample of `bytes` (little-endian) as 16 bits; bytes per sample are
// `bits` / 8.
std::int16_t sample(const unsigned char* b, int format, int bits) {
  if (format == kALaw) return fromALaw(b[0]);
  if (format == kMuLaw) return fromMuLaw(b[0]);
  if (format == kFloat && bits == 32) {
    const std::uint32_t word = std::uint32_t(b[0]) | std::uint32_t(b[1]) << 8 | std::uint32_t(b[2]) << 16 | std::uint32_t(b[3]) << 24;
    float v;
    std::memcpy(&v, &word, sizeof v);
    return fromFloat(std::isfinite(v) ? v : 0.0);
  }
  if (format == kFloat && bits == 64) {
    std::uint64_t word = 0;
    for (int i = 7; i >= 0; --i) word = word << 8 | b[i];
    double v;
    std::memcpy(&v, &word, sizeof v);
    return fromFloat(std::isfinite(v) ? v : 0.0);
  }
  // 8-bit WAV samples are unsigned with silence at 128: 128 becomes 0, 255 becomes 32512 and 0
  // becomes -32768.
  if (bits == 8) return std::int16_t((int(b[0]) - 128) << 8);
  // 24 or 32-bit integers: the top two bytes.
  return std::int16_t(std::uint16_t(b[bits / 8 - 2]) | std::uint16_t(b[bits / 8 - 1]) << 8);
}

// sample() reads any form it doesn't recognise as an integer, so this check must pass before it is
// called.
bool known(int format, int bits) {
  if (format == kPcm) return bits == 8 || bits == 16 || bits == 24 || bits == 32;
  if (format == kFloat) return bits == 32 || bits == 64;
  return (format == kALaw || format == kMuLaw) && bits == 8;
}

void put16(QByteArray& out, std::uint16_t v) {
  out.append(char(v & 0xFF));
  out.append(char(v >> 8));
}
void put32(QByteArray& out, std::uint32_t v) {
  put16(out, std::uint16_t(v & 0xFFFF));
  put16(out, std::uint16_t(v >> 16));
}

}  // namespace

bool needsSixteenBitCopy(const QString& path) {
  QFile file(path);
  const WavLayout layout = layoutOf(file);
  // Unplayable forms answer true as well; sixteenBitCopy() is what refuses them.
  return !(layout.format == kPcm && layout.bits == 16);
}

QString sixteenBitCopy(const QString& path) {
  QFile in(path);
  const WavLayout layout = layoutOf(in);
  if (!layout.hasData || layout.channels < 1 || !known(layout.format, layout.bits))
    throw std::runtime_error("This WAV holds its sound in a form that cannot be played.");
  const std::int64_t frameBytes = std::int64_t(layout.channels) * layout.bits / 8;
  // The division drops an incomplete last frame. With 24-bit stereo a frame is 6 bytes, so 602
  // bytes hold 100 frames and the copy has 400 bytes of sound.
  const std::int64_t frames = layout.dataLength / frameBytes;
  const std::int64_t outBytes = frames * layout.channels * 2;
  if (outBytes > 0xFFFFFFF0LL) throw std::runtime_error("The sound is too long to play.");

  QTemporaryFile out(QDir::temp().filePath(QStringLiteral("kelvo_wav_XXXXXX.wav")));
  out.setAutoRemove(true);
  if (!out.open()) throw std::runtime_error("The sound could not be made ready to play.");
  QByteArray header("RIFF");
  // 36 is what follows this size field before the samples: 4 bytes of "WAVE", 24 of the format
  // chunk and 8 of the data chunk's head.
  put32(header, std::uint32_t(36 + outBytes));
  header.append("WAVEfmt ");
  put32(header, 16);
  put16(header, kPcm);
  put16(header, std::uint16_t(layout.channels));
  put32(header, std::uint32_t(layout.rate));
  put32(header, std::uint32_t(layout.rate * layout.channels * 2));
  put16(header, std::uint16_t(layout.channels * 2));
  put16(header, 16);
  header.append("data");
  put32(header, std::uint32_t(outBytes));
  bool written = out.write(header) == header.size();
  if (!in.seek(layout.dataOffset)) written = false;
  const std::int64_t blockFrames = 16384;
  for (std::int64_t done = 0; written && done < frames; done += blockFrames) {
    const std::int64_t count = std::min(blockFrames, frames - done);
    const QByteArray block = in.read(count * frameBytes);
    // The header already states the full length, so a short read fails the copy instead of ending
    // it early.
    if (block.size() != count * frameBytes) {
      written = false;
      break;
    }
    QByteArray converted;
    converted.reserve(int(count * layout.channels * 2));
    const auto* bytes = reinterpret_cast<const unsigned char*>(block.constData());
    for (std::int64_t i = 0; i < count * layout.channels; ++i)
      put16(converted, std::uint16_t(sample(bytes + i * (layout.bits / 8), layout.format, layout.bits)));
    written = out.write(converted) == converted.size();
  }
  // Writes are buffered, so a full disk may show only at the flush.
  if (!written || !out.flush()) throw std::runtime_error("The sound could not be made ready to play.");
  // From here on the file outlives this function; any earlier throw lets QTemporaryFile delete it.
  out.setAutoRemove(false);
  return out.fileName();
}

}  // namespace kelvo
