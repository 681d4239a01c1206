/*
 * Turns a decoded video frame into an RGB picture, mirrored and turned as the frame asks.
 * framePicture maps the frame, layoutOf describes where its samples lie, and converted walks the
 * pixels through tables built once per picture. Frames that cannot be mapped, or whose layout is
 * not listed here, go to Qt's own conversion instead. frameColours gives the matrix and range in
 * the form framePicture takes.
 */
#include "frame_picture.h"

#include <QTransform>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>

namespace kelvo {
namespace {

// Fixed-point tables: each byte's share of red, green and blue, times 2^16.
struct Tables {
  std::array<std::int32_t, 256> luma{};
  std::array<std::int32_t, 256> redFromV{};
  std::array<std::int32_t, 256> greenFromU{};
  std::array<std::int32_t, 256> greenFromV{};
  std::array<std::int32_t, 256> blueFromU{};
};

Tables tablesFor(const FrameColours& colours) {
  // The weights of red and blue in luma; green gets the rest, so for bt709 kg is 1 - 0.2126 -
  // 0.0722 = 0.7152.
  double kr = 0.299, kb = 0.114;
  switch (colours.matrix) {
    case YuvMatrix::bt601: break;
    case YuvMatrix::bt709: kr = 0.2126, kb = 0.0722; break;
    case YuvMatrix::fcc: kr = 0.30, kb = 0.11; break;
    case YuvMatrix::smpte240m: kr = 0.212, kb = 0.087; break;
    case YuvMatrix::bt2020: kr = 0.2627, kb = 0.0593; break;
  }
  const double kg = 1 - kr - kb;
  // Limited range keeps luma in 16 to 235 and chroma in 16 to 240, so both are stretched: luma 235
  // becomes (235 - 16) * 255 / 219 = 255.
  const double yScale = colours.fullRange ? 1.0 : 255.0 / 219.0;
  const double cScale = colours.fullRange ? 1.0 : 255.0 / 224.0;
  const double yOffset = colours.fullRange ? 0 : 16;
  constexpr double one = 65536;
  Tables tables;
  for (int i = 0; i < 256; ++i) {
    // 128 is neutral chroma: it gives 0 in all four chroma tables and so a grey pixel.
    const double c = (i - 128) * cScale;
    // The added half makes the later shift by 16 round to nearest. It sits in this table alone
    // because each channel adds luma exactly once.
    tables.luma[std::size_t(i)] = std::int32_t(std::lround((i - yOffset) * yScale * one + one / 2));
    tables.redFromV[std::size_t(i)] = std::int32_t(std::lround(2 * (1 - kr) * c * one));
    tables.greenFromU[std::size_t(i)] = std::int32_t(std::lround(-2 * kb * (1 - kb) / kg * c * one));
    tables.greenFromV[std::size_t(i)] = std::int32_t(std::lround(-2 * kr * (1 - kr) / kg * c * one));
    tables.blueFromU[std::size_t(i)] = std::int32_t(std::lround(2 * (1 - kb) * c * one));
  }
  return tables;
}

// Sums may leave the byte range (luma 0 in limited range gives about -18.6), and without the clamp
// one channel would spill into the next.
inline std::uint32_t channel(std::int32_t value) { return std::uint32_t(std::clamp(value >> 16, 0, 255)); }

inline QRgb pixelOf(const Tables& t, std::uint8_t y, std::uint8_t u, std::uint8_t v) {
  const std::int32_t luma = t.luma[y];
  return 0xff000000u | channel(luma + t.redFromV[v]) << 16 | channel(luma + t.greenFromU[u] + t.greenFromV[v]) << 8 |
         channel(luma + t.blueFromU[u]);
}

// Where one frame's samples lie: the luma plane, the two chroma planes (or
// one plane holding both), and how many pixels share one chroma sample.
struct Layout {
  // Borrowed from the mapped frame, so valid only until it is unmapped.
  const std::uint8_t* y = nullptr;
  const std::uint8_t* u = nullptr;
  const std::uint8_t* v = nullptr;
  int yStride = 0, cStride = 0;
  int yStep = 1, cStep = 1;  // bytes from one sample to the next
  int across = 2, down = 2;  // pixels per chroma sample
};

std::optional<Layout> layoutOf(const QVideoFrame& mapped) {
  Layout l;
  const auto bits = [&mapped](int plane) { return static_cast<const std::uint8_t*>(mapped.bits(plane)); };
  switch (mapped.pixelFormat()) {
    case QVideoFrameFormat::Format_YUV420P:
    case QVideoFrameFormat::Format_YV12:
    case QVideoFrameFormat::Format_YUV422P: {
      if (mapped.planeCount() < 3) return std::nullopt;
      // YV12 stores its V plane before U; the stride of plane 1 serves both.
      const bool swapped = mapped.pixelFormat() == QVideoFrameFormat::Format_YV12;
      l.y = bits(0);
      l.u = bits(swapped ? 2 : 1);
      l.v = bits(swapped ? 1 : 2);
      l.yStride = mapped.bytesPerLine(0);
      l.cStride = mapped.bytesPerLine(1);
      l.down = mapped.pixelFormat() == QVideoFrameFormat::Format_YUV422P ? 1 : 2;
      return l;
    }
    case QVideoFrameFormat::Format_NV12:
    case QVideoFrameFormat::Format_NV21: {
      if (mapped.planeCount() < 2) return std::nullopt;
      const bool swapped = mapped.pixelFormat() == QVideoFrameFormat::Format_NV21;
      l.y = bits(0);
      // U and V alternate in one plane, V first in NV21, so the two pointers start a byte apart
      // and step by 2.
      l.u = bits(1) + (swapped ? 1 : 0);
      l.v = bits(1) + (swapped ? 0 : 1);
      l.yStride = mapped.bytesPerLine(0);
      l.cStride = mapped.bytesPerLine(1);
      l.cStep = 2;
      return l;
    }
    case QVideoFrameFormat::Format_UYVY:
    case QVideoFrameFormat::Format_YUYV: {
      const bool uFirst = mapped.pixelFormat() == QVideoFrameFormat::Format_UYVY;
      const std::uint8_t* base = bits(0);
      // Four bytes hold two pixels, as U Y V Y or Y U Y V. From these starts, column 3 takes luma
      // at offset 6 and chroma at 3 / 2 * 4 = 4.
      l.y = base + (uFirst ? 1 : 0);
      l.u = base + (uFirst ? 0 : 1);
      l.v = base + (uFirst ? 2 : 3);
      l.yStride = l.cStride = mapped.bytesPerLine(0);
      l.yStep = 2;
      l.cStep = 4;
      l.down = 1;
      return l;
    }
    default: return std::nullopt;
  }
}

QImage converted(const QVideoFrame& mapped, const Layout& l, const FrameColours& colours) {
  const int width = mapped.width(), height = mapped.height();
  QImage picture(width, height, QImage::Format_RGB32);
  if (picture.isNull()) return picture;
  const Tables tables = tablesFor(colours);
  for (int row = 0; row < height; ++row) {
    const std::uint8_t* y = l.y + std::ptrdiff_t(row) * l.yStride;
    const std::ptrdiff_t chromaRow = std::ptrdiff_t(row / l.down) * l.cStride;
    const std::uint8_t* u = l.u + chromaRow;
    const std::uint8_t* v = l.v + chromaRow;
    auto* out = reinterpret_cast<QRgb*>(picture.scanLine(row));
    for (int column = 0; column < width; ++column) {
      const std::ptrdiff_t c = std::ptrdiff_t(column / l.across) * l.cStep;
      out[column] = pixelOf(tables, y[std::ptrdiff_t(column) * l.yStep], u[c], v[c]);
    }
  }
  return picture;
}

}  // namespace

FrameColours frameColours(const std::optional<StreamFacts>& probed, const QVideoFrameFormat& format) {
  // Probed facts win as a whole: a field missing there falls back to bt601 or limited range, not
  // to what the format says.
  if (probed) return {probed->matrix.value_or(YuvMatrix::bt601), probed->fullRange.value_or(false)};
  FrameColours colours;
  switch (format.colorSpace()) {
    case QVideoFrameFormat::ColorSpace_BT709: colours.matrix = YuvMatrix::bt709; break;
    case QVideoFrameFormat::ColorSpace_BT2020: colours.matrix = YuvMatrix::bt2020; break;
    default: break;
  }
  colours.fullRange = format.colorRange() == QVideoFrameFormat::ColorRange_Full;
  return colours;
}

QImage framePicture(const QVideoFrame& frame, const FrameColours& colours) {
  if (!frame.isValid()) return {};
  QVideoFrame mapped = frame;
  if (!mapped.map(QVideoFrame::ReadOnly)) return frame.toImage();
  const std::optional<Layout> layout = layoutOf(mapped);
  if (!layout) {
    mapped.unmap();
    return frame.toImage();
  }
  // The picture owns its pixels, so the frame can be unmapped right after.
  QImage picture = converted(mapped, *layout, colours);
  mapped.unmap();
  // Mirroring goes before the turn; in the other order a mirrored frame with a quarter turn would
  // come out upside down.
  if (frame.mirrored()) picture = picture.mirrored(true, false);
  if (const int angle = int(frame.rotationAngle()); angle != 0)
    picture = picture.transformed(QTransform().rotate(angle));
  return picture;
}

}  // namespace kelvo
