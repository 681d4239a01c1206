// The picture half of the model: encoded bytes to the encoder's input.
#include "services/photo_search/clip_model.h"

#include "debug_log.h"
#include "picture_bound.h"

#include <QBuffer>
#include <QImage>
#include <QImageReader>

#include <algorithm>
#include <cmath>

namespace kelvo {

std::optional<std::vector<float>> ClipModel::pixelsOf(const QByteArray& bytes) {
  boundPictureDecoding();
  QBuffer buffer;
  buffer.setData(bytes);
  buffer.open(QIODevice::ReadOnly);
  QImageReader reader(&buffer);
  // Taken from the header, without decoding the pixels. An unreadable picture gives an invalid
  // size of -1 x -1, which the next check refuses.
  const QSize size = reader.size();
  if (size.width() < 1 || size.height() < 1) {
    debugLog("photo search picture", reader.errorString());
    return std::nullopt;
  }
  // Shrinks only: 4000 x 3000 gives s = 320 / 3000 and a frame of 427 x 320, while 200 x 100 keeps
  // its size.
  const double s = std::min(1.0, static_cast<double>(kDecodeSide) / std::min(size.width(), size.height()));
  const int width = std::max(1, static_cast<int>(std::lround(size.width() * s)));
  const int height = std::max(1, static_cast<int>(std::lround(size.height() * s)));
  // Must come before read(); a format such as JPEG can then decode straight to a smaller size.
  reader.setScaledSize(QSize(width, height));
  const QImage frame = reader.read();
  if (frame.isNull()) {
    debugLog("photo search picture", reader.errorString());
    return std::nullopt;
  }
  // This format fixes the byte order as R, G, B, A on every platform, which the channel index in
  // squarePixels() relies on.
  const QImage rgba = frame.convertToFormat(QImage::Format_RGBA8888);
  if (rgba.isNull()) {
    debugLog("photo search picture", QStringLiteral("the picture has no RGBA form"));
    return std::nullopt;
  }
  // QImage rows are addressed by scan line and may carry padding, whereas squarePixels() expects
  // exactly width * 4 bytes a row.
  std::vector<std::uint8_t> tight(static_cast<std::size_t>(rgba.width()) * rgba.height() * 4);
  for (int y = 0; y < rgba.height(); ++y)
    std::copy_n(rgba.constScanLine(y), rgba.width() * 4, tight.begin() + static_cast<std::ptrdiff_t>(y) * rgba.width() * 4);
  return squarePixels(tight.data(), rgba.width(), rgba.height());
}

std::vector<float> ClipModel::squarePixels(const std::uint8_t* rgba, int w, int h) {
  std::vector<float> out(kPixelValues);
  // Both sides must be at least 1. For 427 x 320, f is 0.8, the scaled width 341.6, and ox 42.8 is
  // cut from each side; oy is 0.
  const double f = static_cast<double>(kSide) / std::min(w, h);
  const double ox = (w * f - kSide) / 2;
  const double oy = (h * f - kSide) / 2;
  // Columns are the same for every row.
  int x0s[kSide], x1s[kSide];
  double dxs[kSide];
  for (int j = 0; j < kSide; ++j) {
    // Maps pixel centres back to the source: with those numbers column 0 gives 43.3 / 0.8 - 0.5 =
    // 53.625, a blend of columns 53 and 54 with weight 0.625. The clamp matters when enlarging,
    // where the first centre falls below 0.
    const double x = std::clamp((j + ox + 0.5) / f - 0.5, 0.0, static_cast<double>(w - 1));
    x0s[j] = static_cast<int>(std::floor(x));
    // Stays on the last column at the right edge, so a picture one pixel wide works too.
    x1s[j] = std::min(x0s[j] + 1, w - 1);
    dxs[j] = x - x0s[j];
  }
  auto p = [&](int x, int y, int c) {
    return static_cast<double>(rgba[(static_cast<std::size_t>(y) * w + x) * 4 + c]);
  };
  for (int i = 0; i < kSide; ++i) {
    const double y = std::clamp((i + oy + 0.5) / f - 0.5, 0.0, static_cast<double>(h - 1));
    const int y0 = static_cast<int>(std::floor(y));
    const int y1 = std::min(y0 + 1, h - 1);
    const double dy = y - y0;
    for (int j = 0; j < kSide; ++j) {
      const int x0 = x0s[j], x1 = x1s[j];
      const double dx = dxs[j];
      // Alpha is left out.
      for (int c = 0; c < 3; ++c) {
        const double top = p(x0, y0, c) + (p(x1, y0, c) - p(x0, y0, c)) * dx;
        const double bottom = p(x0, y1, c) + (p(x1, y1, c) - p(x0, y1, c)) * dx;
        // Planes follow each other: green at row 2, column 3 goes to 65536 + 512 + 3 = 66051.
        // Dividing by 255 brings the values to 0 to 1.
        out[static_cast<std::size_t>(c * kSide * kSide + i * kSide + j)] =
            static_cast<float>((top + (bottom - top) * dy) / 255);
      }
    }
  }
  return out;
}

}  // namespace kelvo
