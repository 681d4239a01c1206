// Raw pixels as an uncompressed 32-bit TGA file that FFmpeg reads with its
// alpha channel: an 18-byte header (true-colour, 8 alpha bits, first row at
// the top), then the pixels as blue, green, red, alpha. No image ID, colour
// map or footer.
#pragma once

#include <QByteArray>

namespace kelvo {

// `rgba` holds width × height pixels of red, green, blue and straight alpha,
// rows from the top. Throws std::invalid_argument when a side is outside
// 1 to 65,535 or the bytes do not match the size.
QByteArray tgaFromRgba(const QByteArray& rgba, int width, int height);

}  // namespace kelvo
