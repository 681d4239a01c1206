/*
 * Checks the size of raw pixels, then writes a header and the reordered pixels into one buffer
 * allocated at its final length.
 */
#include "services/tga.h"

#include <stdexcept>

namespace kelvo {
namespace {

constexpr int kHeaderSize = 18;

// Low byte first: 1920 is 0x0780 and is stored as 80 07.
void putLittle16(char* at, int value) {
  at[0] = char(value & 0xff);
  at[1] = char((value >> 8) & 0xff);
}

}  // namespace

QByteArray tgaFromRgba(const QByteArray& rgba, int width, int height) {
  if (width < 1 || height < 1 || width > 65535 || height > 65535)
    throw std::invalid_argument("a TGA picture is 1 to 65,535 pixels on each side");
  // Widened before multiplying, since 65,535 × 65,535 does not fit a 32-bit int.
  const qsizetype pixels = qsizetype(width) * height;
  if (rgba.size() != pixels * 4) throw std::invalid_argument("the pixel bytes do not match the picture size");

  // Zero-filled, so the header fields not set below stay zero.
  QByteArray tga(kHeaderSize + pixels * 4, '\0');
  char* header = tga.data();
  header[2] = 2;  // uncompressed true-colour
  putLittle16(header + 12, width);
  putLittle16(header + 14, height);
  header[16] = 32;    // bits per pixel
  header[17] = 0x28;  // 8 alpha bits, first row at the top

  const char* in = rgba.constData();
  char* out = tga.data() + kHeaderSize;
  for (qsizetype i = 0; i < pixels; ++i, in += 4, out += 4) {
    out[0] = in[2];
    out[1] = in[1];
    out[2] = in[0];
    out[3] = in[3];
  }
  return tga;
}

}  // namespace kelvo
