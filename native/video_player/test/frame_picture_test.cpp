// The picture of a decoded frame against FFmpeg's own decoding of the same
// samples: a frame made in each YUV layout the player converts itself,
// with each matrix and range, mirrored and turned, handed to FFmpeg as raw
// video and to the player's conversion as a QVideoFrame. And what the
// player reads of ffprobe's answers about a stream.
#include "frame_picture.h"
#include "stream_probe.h"

#include <QProcess>

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <cstring>
#include <vector>

namespace kelvo {
namespace {

// A picture of blocks of one colour each, so that however chroma is spread
// over neighbouring pixels, the middle of a block keeps its own colour.
constexpr int kBlock = 16, kColumns = 4, kRows = 3;
constexpr int kWidth = kBlock * kColumns, kHeight = kBlock * kRows;

struct Yuv {
  std::uint8_t y, u, v;
};

// Greys and the bars' colours, and samples whose chroma is as far out as
// it goes while the colour it makes stays inside RGB: there a chroma
// scale a few per cent off moves a channel by several levels.
constexpr std::array<Yuv, kColumns * kRows> kColours{{
    {235, 128, 128}, {16, 128, 128}, {81, 90, 240},  {145, 54, 34},  {41, 240, 110}, {210, 16, 146},
    {170, 166, 16},  {106, 202, 222}, {30, 240, 128}, {70, 128, 240}, {128, 100, 160}, {60, 160, 90},
}};

Yuv colourAt(int x, int y) { return kColours[std::size_t(y / kBlock * kColumns + x / kBlock)]; }

// The frame's planes packed as Qt lays out `format`, written into a frame
// of Qt's own making.
QVideoFrame frameOf(QVideoFrameFormat::PixelFormat format) {
  QVideoFrame frame(QVideoFrameFormat(QSize(kWidth, kHeight), format));
  if (!frame.map(QVideoFrame::WriteOnly)) return {};
  const auto row = [&frame](int plane, int y) { return frame.bits(plane) + std::ptrdiff_t(y) * frame.bytesPerLine(plane); };
  const bool halfHigh = format != QVideoFrameFormat::Format_YUV422P && format != QVideoFrameFormat::Format_YUYV &&
                        format != QVideoFrameFormat::Format_UYVY;
  const int chromaRows = halfHigh ? kHeight / 2 : kHeight;
  const int down = halfHigh ? 2 : 1;
  for (int y = 0; y < kHeight; ++y)
    for (int x = 0; x < kWidth; ++x) {
      const Yuv c = colourAt(x, y);
      switch (format) {
        case QVideoFrameFormat::Format_YUYV: row(0, y)[2 * x] = c.y; break;
        case QVideoFrameFormat::Format_UYVY: row(0, y)[2 * x + 1] = c.y; break;
        default: row(0, y)[x] = c.y; break;
      }
    }
  for (int cy = 0; cy < chromaRows; ++cy)
    for (int cx = 0; cx < kWidth / 2; ++cx) {
      const Yuv c = colourAt(2 * cx, down * cy);
      switch (format) {
        case QVideoFrameFormat::Format_YUV420P:
        case QVideoFrameFormat::Format_YUV422P: row(1, cy)[cx] = c.u, row(2, cy)[cx] = c.v; break;
        case QVideoFrameFormat::Format_YV12: row(1, cy)[cx] = c.v, row(2, cy)[cx] = c.u; break;
        case QVideoFrameFormat::Format_NV12: row(1, cy)[2 * cx] = c.u, row(1, cy)[2 * cx + 1] = c.v; break;
        case QVideoFrameFormat::Format_NV21: row(1, cy)[2 * cx] = c.v, row(1, cy)[2 * cx + 1] = c.u; break;
        case QVideoFrameFormat::Format_YUYV: row(0, cy)[4 * cx + 1] = c.u, row(0, cy)[4 * cx + 3] = c.v; break;
        case QVideoFrameFormat::Format_UYVY: row(0, cy)[4 * cx] = c.u, row(0, cy)[4 * cx + 2] = c.v; break;
        default: break;
      }
    }
  frame.unmap();
  return frame;
}

// The frame's planes as FFmpeg reads raw video: each plane's rows one
// after the other, without padding.
QByteArray rawOf(QVideoFrame frame) {
  QByteArray raw;
  if (!frame.map(QVideoFrame::ReadOnly)) return raw;
  const QVideoFrameFormat::PixelFormat format = frame.pixelFormat();
  const bool packed = format == QVideoFrameFormat::Format_YUYV || format == QVideoFrameFormat::Format_UYVY;
  const bool halfHigh = !packed && format != QVideoFrameFormat::Format_YUV422P;
  for (int plane = 0; plane < frame.planeCount(); ++plane) {
    const bool chroma = plane > 0;
    const bool interleaved = format == QVideoFrameFormat::Format_NV12 || format == QVideoFrameFormat::Format_NV21;
    const int rows = chroma && halfHigh ? kHeight / 2 : kHeight;
    const int bytes = packed ? 2 * kWidth : !chroma || interleaved ? kWidth : kWidth / 2;
    for (int y = 0; y < rows; ++y)
      raw.append(reinterpret_cast<const char*>(frame.bits(plane)) + std::ptrdiff_t(y) * frame.bytesPerLine(plane), bytes);
  }
  frame.unmap();
  return raw;
}

struct Case {
  const char* what;
  QVideoFrameFormat::PixelFormat format;
  const char* pixFmt;  // FFmpeg's name for the same layout
  FrameColours colours;
  bool mirrored = false;
  QVideoFrame::RotationAngle turn = QVideoFrame::Rotation0;
};

// FFmpeg's RGB picture of the raw frame, converted with the case's matrix
// and range, precisely rounded, mirrored and turned as the frame is marked.
QImage ffmpegPicture(const Case& each, const QByteArray& raw) {
  const char* matrix = each.colours.matrix == YuvMatrix::bt709 ? "bt709" : "bt601";
  QString filters;
  // FFmpeg has no YV12: read its planes as I420 and swap the chroma back.
  if (each.format == QVideoFrameFormat::Format_YV12) filters += QStringLiteral("shuffleplanes=0:2:1,");
  filters += QStringLiteral("scale=in_color_matrix=%1:in_range=%2:flags=accurate_rnd+full_chroma_int,format=rgb24")
                 .arg(QLatin1String(matrix), QLatin1String(each.colours.fullRange ? "full" : "limited"));
  if (each.mirrored) filters += QStringLiteral(",hflip");
  if (each.turn == QVideoFrame::Rotation90) filters += QStringLiteral(",transpose=clock");
  QProcess ffmpeg;
  ffmpeg.start(QStringLiteral("ffmpeg"),
               {"-v", "error", "-f", "rawvideo", "-pix_fmt", each.pixFmt, "-s",
                QStringLiteral("%1x%2").arg(kWidth).arg(kHeight), "-i", "-", "-vf", filters, "-f", "rawvideo", "-"});
  if (!ffmpeg.waitForStarted(60000)) return {};
  ffmpeg.write(raw);
  ffmpeg.closeWriteChannel();
  if (!ffmpeg.waitForFinished(60000)) return {};
  const QByteArray rgb = ffmpeg.readAllStandardOutput();
  const bool turned = each.turn == QVideoFrame::Rotation90;
  const int width = turned ? kHeight : kWidth, height = turned ? kWidth : kHeight;
  if (rgb.size() != width * height * 3) return {};
  return QImage(reinterpret_cast<const uchar*>(rgb.constData()), width, height, width * 3, QImage::Format_RGB888)
      .convertToFormat(QImage::Format_RGB32);
}

TEST(FramePictureTest, EachLayoutMatrixRangeAndMarkGivesFFmpegsColours) {
  constexpr FrameColours bt601{YuvMatrix::bt601, false}, bt709{YuvMatrix::bt709, false}, full{YuvMatrix::bt601, true};
  const std::vector<Case> cases{
      {"I420, BT.601", QVideoFrameFormat::Format_YUV420P, "yuv420p", bt601},
      {"I420, BT.709", QVideoFrameFormat::Format_YUV420P, "yuv420p", bt709},
      {"I420, full range", QVideoFrameFormat::Format_YUV420P, "yuv420p", full},
      {"YV12", QVideoFrameFormat::Format_YV12, "yuv420p", bt601},
      {"4:2:2 planar", QVideoFrameFormat::Format_YUV422P, "yuv422p", bt601},
      {"NV12", QVideoFrameFormat::Format_NV12, "nv12", bt709},
      {"NV21", QVideoFrameFormat::Format_NV21, "nv21", bt601},
      {"YUYV", QVideoFrameFormat::Format_YUYV, "yuyv422", bt601},
      {"UYVY", QVideoFrameFormat::Format_UYVY, "uyvy422", full},
      {"I420 mirrored", QVideoFrameFormat::Format_YUV420P, "yuv420p", bt601, true},
      {"NV12 turned a quarter", QVideoFrameFormat::Format_NV12, "nv12", bt601, false, QVideoFrame::Rotation90},
  };
  for (const Case& each : cases) {
    SCOPED_TRACE(each.what);
    QVideoFrame frame = frameOf(each.format);
    ASSERT_TRUE(frame.isValid());
    frame.setMirrored(each.mirrored);
    frame.setRotationAngle(each.turn);
    const QImage expected = ffmpegPicture(each, rawOf(frame));
    ASSERT_FALSE(expected.isNull()) << "FFmpeg did not convert the frame";
    const QImage shown = framePicture(frame, each.colours).convertToFormat(QImage::Format_RGB32);
    ASSERT_EQ(shown.size(), expected.size());
    for (int y = kBlock / 2; y < shown.height(); y += kBlock)
      for (int x = kBlock / 2; x < shown.width(); x += kBlock) {
        const QRgb want = expected.pixel(x, y), got = shown.pixel(x, y);
        const int off = std::max({std::abs(qRed(want) - qRed(got)), std::abs(qGreen(want) - qGreen(got)),
                                  std::abs(qBlue(want) - qBlue(got))});
        EXPECT_LE(off, 2) << "at " << x << "," << y << ": FFmpeg " << qRed(want) << "," << qGreen(want) << ","
                          << qBlue(want) << ", shown " << qRed(got) << "," << qGreen(got) << "," << qBlue(got);
      }
  }
}

TEST(StreamProbeTest, ReadsTheTurnShapeMatrixAndRangeOfFFprobesAnswer) {
  struct Answer {
    const char* what;
    const char* stream;  // the first stream's fields in ffprobe's JSON
    int rotation;
    double pixelAspect;
    std::optional<YuvMatrix> matrix;
    std::optional<bool> fullRange;
  };
  const std::vector<Answer> answers{
      {"nothing told", R"({})", 0, 1, std::nullopt, std::nullopt},
      {"a rotate tag, clockwise", R"({"tags": {"rotate": "90"}})", 90, 1, std::nullopt, std::nullopt},
      {"a display matrix, counter-clockwise", R"({"side_data_list": [{"rotation": -90}]})", 90, 1, std::nullopt,
       std::nullopt},
      {"a display matrix turned the other way", R"({"side_data_list": [{"rotation": 90}]})", 270, 1, std::nullopt,
       std::nullopt},
      {"wide pixels", R"({"sample_aspect_ratio": "2:1"})", 0, 2, std::nullopt, std::nullopt},
      {"tall pixels", R"({"sample_aspect_ratio": "3:4"})", 0, 0.75, std::nullopt, std::nullopt},
      {"absurdly wide pixels", R"({"sample_aspect_ratio": "1000:1"})", 0, 1, std::nullopt, std::nullopt},
      {"absurdly tall pixels", R"({"sample_aspect_ratio": "1:1000"})", 0, 1, std::nullopt, std::nullopt},
      {"unknown pixels", R"({"sample_aspect_ratio": "0:1"})", 0, 1, std::nullopt, std::nullopt},
      {"BT.709, limited", R"({"color_space": "bt709", "color_range": "tv"})", 0, 1, YuvMatrix::bt709, false},
      {"NTSC's BT.601", R"({"color_space": "smpte170m"})", 0, 1, YuvMatrix::bt601, std::nullopt},
      {"PAL's BT.601, full", R"({"color_space": "bt470bg", "color_range": "pc"})", 0, 1, YuvMatrix::bt601, true},
      {"BT.2020", R"({"color_space": "bt2020nc"})", 0, 1, YuvMatrix::bt2020, std::nullopt},
      {"a JPEG pixel format, untagged range", R"({"pix_fmt": "yuvj420p"})", 0, 1, std::nullopt, true},
      {"a JPEG pixel format tagged limited", R"({"pix_fmt": "yuvj422p", "color_range": "tv"})", 0, 1, std::nullopt,
       false},
      {"a plain pixel format, untagged range", R"({"pix_fmt": "yuv420p"})", 0, 1, std::nullopt, std::nullopt},
  };
  for (const Answer& each : answers) {
    SCOPED_TRACE(each.what);
    const StreamFacts facts = streamFactsOfProbe(QByteArray(R"({"streams": [)") + each.stream + "]}");
    EXPECT_EQ(facts.rotation, each.rotation);
    EXPECT_DOUBLE_EQ(facts.pixelAspect, each.pixelAspect);
    EXPECT_EQ(facts.matrix, each.matrix);
    EXPECT_EQ(facts.fullRange, each.fullRange);
  }
}

}  // namespace
}  // namespace kelvo
