#include "wav_layout.h"

#include <QByteArray>

#include <algorithm>
#include <cmath>
#include <optional>

namespace kelvo {
namespace {

std::uint32_t u32(const char* bytes) {
  const auto* b = reinterpret_cast<const unsigned char*>(bytes);
  return std::uint32_t(b[0]) | std::uint32_t(b[1]) << 8 | std::uint32_t(b[2]) << 16 | std::uint32_t(b[3]) << 24;
}

std::uint64_t u64(const char* bytes) { return std::uint64_t(u32(bytes)) | std::uint64_t(u32(bytes + 4)) << 32; }

std::uint16_t u16(const char* bytes) {
  const auto* b = reinterpret_cast<const unsigned char*>(bytes);
  return std::uint16_t(b[0] | b[1] << 8);
}

// The 32-bit size that says "not told here".
constexpr std::int64_t kUnsized = 0xFFFFFFFF;

void seekTo(QIODevice& device, std::int64_t pos) {
  if (!device.seek(pos)) throw std::runtime_error("Could not read the WAV file.");
}

}  // namespace

bool isWavHead(const QByteArray& head) {
  if (head.size() < 12 || head.mid(8, 4) != "WAVE") return false;
  return head.startsWith("RIFF") || head.startsWith("RF64") || head.startsWith("BW64");
}

WavLayout readWavLayout(QIODevice& device) {
  seekTo(device, 0);
  const QByteArray head = device.read(12);
  if (!isWavHead(head)) throw NotWavError();
  // RF64 (and BW64, the same layout) keeps the 64-bit sizes in its "ds64"
  // chunk, the first, and puts 0xFFFFFFFF in the 32-bit ones.
  const bool wide = !head.startsWith("RIFF");
  std::optional<std::int64_t> wideData;
  WavLayout layout;
  const std::int64_t size = device.size();
  std::int64_t pos = 12;
  while (pos + 8 <= size) {
    seekTo(device, pos);
    const QByteArray header = device.read(8);
    if (header.size() < 8) throw std::runtime_error("Could not read the WAV file.");
    const std::int64_t chunk = u32(header.constData() + 4);
    const QByteArray id = header.left(4);
    if (id == "data") {
      layout.hasData = true;
      layout.dataOffset = pos + 8;
      const std::int64_t rest = size - (pos + 8);
      // A header never finished (a recorder cut off) says 0, and a RIFF
      // writer whose sound outgrew 32 bits (or an RF64 without its 64-bit
      // size) says 0xFFFFFFFF: either way the sound is what follows, to the
      // end of the file.
      std::int64_t declared = chunk;
      if (wide && chunk == kUnsized && wideData) declared = *wideData;
      else if (declared == kUnsized) declared = rest;
      if (declared == 0) declared = rest;
      layout.dataLength = std::clamp<std::int64_t>(declared, 0, rest);
      break;
    }
    if (id == "ds64" && wide && chunk >= 16) {
      const QByteArray sizes = device.read(16);
      if (sizes.size() < 16) throw std::runtime_error("Could not read the WAV file.");
      const std::uint64_t data = u64(sizes.constData() + 8);
      if (data <= std::uint64_t(size)) wideData = std::int64_t(data);
    }
    if (id == "fmt ") {
      QByteArray format = device.read(std::clamp<std::int64_t>(chunk, 16, 40));
      if (format.size() < 16) format.append(16 - format.size(), '\0');  // a cut chunk reads as zeros
      layout.format = u16(format.constData());
      if (layout.format == 0xFFFE && format.size() >= 26) layout.format = u16(format.constData() + 24);
      layout.channels = u16(format.constData() + 2);
      layout.rate = u32(format.constData() + 4);
      layout.bits = u16(format.constData() + 14);
    }
    pos += 8 + chunk + (chunk % 2);
  }
  return layout;
}

std::int64_t wavFrames(const WavLayout& layout) {
  const std::int64_t frameBytes = std::int64_t(layout.channels) * ((layout.bits + 7) / 8);
  return layout.hasData && frameBytes > 0 ? layout.dataLength / frameBytes : 0;
}

std::int64_t wavLengthMs(const WavLayout& layout) {
  if (layout.rate <= 0) return 0;
  return std::llround(double(wavFrames(layout)) * 1000.0 / double(layout.rate));
}

}  // namespace kelvo
