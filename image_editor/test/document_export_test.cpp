// The export: its size, its JPEG quality, where a stroke lands in its
// pixels, and the source's EXIF block carried over.
#include "model/document_export.h"
#include "model/editor_error.h"
#include "model/exif_carry.h"
#include "model/picture_codec.h"

#include "exif_probe.h"
#include "test_support.h"

#include <QBuffer>
#include <QFile>
#include <QImageWriter>

#include <libexif/exif-data.h>

#include <gtest/gtest.h>

#include <memory>

namespace kelvo {
namespace {

using testing::Exif;
using testing::exifOf;
using testing::numberTag;

// The writer fills bytes through the buffer, so the JPEG is made in memory without a file.
QByteArray jpegOf(const QImage& image, int quality = 95) {
  QByteArray bytes;
  QBuffer buffer(&bytes);
  buffer.open(QIODevice::WriteOnly);
  QImageWriter writer(&buffer, "jpeg");
  writer.setQuality(quality);
  writer.write(image);
  return bytes;
}

// The first quantisation table of a JPEG, in the file's (zigzag) order.
std::vector<int> firstQuantTable(const QByteArray& jpeg) {
  // The walk starts behind the two bytes of the start marker and goes from segment to segment;
  // each has 0xFF, a marker byte and a big-endian length. Anything else gives an empty table,
  // which the caller's size check catches.
  for (qsizetype i = 2; i + 4 < jpeg.size();) {
    if (uchar(jpeg[i]) != 0xFF) return {};
    const int marker = uchar(jpeg[i + 1]);
    const int length = (uchar(jpeg[i + 2]) << 8) | uchar(jpeg[i + 3]);
    if (marker == 0xDB) {
      std::vector<int> table;
      // The entries begin at offset 5: two marker bytes, two length bytes and one byte for the
      // table's precision and number.
      for (int k = 0; k < 64; ++k) table.push_back(uchar(jpeg[i + 5 + k]));
      return table;
    }
    // The length counts its own two bytes but not the marker, so a segment of length 16 at offset
    // 2 leads to offset 20.
    i += 2 + length;
  }
  return {};
}

EditorDocument whitePhoto(QSize size) {
  QImage picture(size, QImage::Format_RGB32);
  picture.fill(Qt::white);
  EditorDocument document;
  document.picture = picture;
  return document;
}

// The 4000 by 3000 photo is halved, so the stroke from (1000, 1500) to (3000, 1500), 40 wide,
// should lie at y 750 from x 500 to 1500, covering about y 740 to 760. The probes at y 730 and x
// 400 are therefore outside it, even with its cap.
TEST(DocumentExport, FitsTheOutputSizeAtQuality90AndPutsTheStrokeWhereItWasDrawn) {
  EditorDocument document = whitePhoto({4000, 3000});
  document.layers.push_back(std::make_shared<const EditorLayer>(
      strokeFromPicturePoints({QPointF(1000, 1500), QPointF(3000, 1500)}, {Qt::red, 40}, PaintMode::pen)));
  const QByteArray bytes = exportDocument(document, {}, OutputSettings{}, {});
  const QImage out = QImage::fromData(bytes, "jpeg");
  ASSERT_EQ(out.size(), QSize(2000, 1500));
  const std::vector<int> table = firstQuantTable(bytes);
  ASSERT_EQ(table.size(), 64u);
  // Quality 90 takes a fifth of the standard luminance table, rounded: its first entries 16, 11,
  // 12 and 14 become 3, 2, 2 and 3.
  const std::vector<int> start(table.begin(), table.begin() + 8);
  EXPECT_EQ(start, (std::vector<int>{3, 2, 2, 3, 2, 2, 3, 3})) << "the luminance table of quality 90";
  const QColor onStroke = out.pixelColor(1000, 750);
  EXPECT_GT(onStroke.red(), 220);
  EXPECT_LT(onStroke.green(), 40);
  EXPECT_EQ(out.pixelColor(1000, 730).green() > 220, true) << "above the stroke the photo is white";
  EXPECT_GT(out.pixelColor(400, 750).green(), 220) << "left of where the stroke starts";

  // A small crop is never enlarged; a turned one swaps its sides.
  document.frame = turnedClockwise(PictureFrame{QRect(100, 100, 601, 301)});
  const QImage small = QImage::fromData(exportDocument(document, {}, OutputSettings{}, {}), "jpeg");
  EXPECT_EQ(small.size(), QSize(301, 601));
}

// Orientation 6 asks for a quarter turn clockwise on display, so the stored 400 by 300 pixels are
// read as 300 by 400. The export writes those upright pixels, so the tags that described the
// stored ones must change with them while the position tags stay.
TEST(DocumentExport, CarriesTheExifBlockWithTheOrientationSizeAndThumbnailMended) {
  testing::ScratchFolder folder;
  QImage stored(400, 300, QImage::Format_RGB32);
  stored.fill(Qt::white);
  for (int y = 0; y < 30; ++y)
    for (int x = 0; x < 30; ++x) stored.setPixel(x, y, qRgb(0, 0, 255));  // a blue mark at the stored top left
  const QString photo = folder.file(QStringLiteral("photo.jpg"));
  const QString thumb = folder.file(QStringLiteral("thumb.jpg"));
  {
    // The inner scope closes both files, so their bytes are flushed before exiftool reads them.
    QFile out(photo);
    ASSERT_TRUE(out.open(QIODevice::WriteOnly));
    out.write(jpegOf(stored));
    QFile t(thumb);
    ASSERT_TRUE(t.open(QIODevice::WriteOnly));
    t.write(jpegOf(stored.scaled(160, 120)));
  }
  QString error;
  const std::optional<QByteArray> tagged = testing::taggedWithExiftool(
      photo, {QStringLiteral("-Orientation=6"), QStringLiteral("-GPSLatitude=59.3293"),
               QStringLiteral("-GPSLatitudeRef=N"), QStringLiteral("-GPSLongitude=18.0686"),
               QStringLiteral("-GPSLongitudeRef=E"), QStringLiteral("-ExifImageWidth=400"),
               QStringLiteral("-ExifImageHeight=300"), QStringLiteral("-ThumbnailImage<=") + thumb}, error);
  ASSERT_TRUE(tagged) << error.toStdString();
  const QByteArray source = *tagged;
  {
    const Exif before = exifOf(source);
    ASSERT_TRUE(before);
    // Without a thumbnail in the source, the check for its absence after the export would prove
    // nothing.
    ASSERT_GT(before->size, 0u) << "the fixture has a thumbnail";
  }

  EditorDocument document;
  document.picture = decodePicture(source);
  ASSERT_EQ(document.pictureSize(), QSize(300, 400)) << "the orientation is applied on reading";
  // The mark covers x and y 0 to 29 in the stored picture; the turn takes it to x 270 to 299, so
  // (290, 10) lies inside it.
  EXPECT_GT(document.picture.pixelColor(290, 10).blue(), 200) << "turned clockwise, the mark is top right";
  const QByteArray bytes = exportDocument(document, {}, OutputSettings{}, source);
  const QImage out = QImage::fromData(bytes, "jpeg");
  EXPECT_EQ(out.size(), QSize(300, 400));

  const Exif after = exifOf(bytes);
  ASSERT_TRUE(after);
  // Had the 6 been copied over, a reader would turn the upright pixels once more.
  EXPECT_EQ(numberTag(after.get(), EXIF_IFD_0, EXIF_TAG_ORIENTATION), 1);
  EXPECT_EQ(numberTag(after.get(), EXIF_IFD_EXIF, EXIF_TAG_PIXEL_X_DIMENSION), 300);
  EXPECT_EQ(numberTag(after.get(), EXIF_IFD_EXIF, EXIF_TAG_PIXEL_Y_DIMENSION), 400);
  EXPECT_NE(exif_content_get_entry(after->ifd[EXIF_IFD_GPS], ExifTag(EXIF_TAG_GPS_LATITUDE)), nullptr);
  EXPECT_NE(exif_content_get_entry(after->ifd[EXIF_IFD_GPS], ExifTag(EXIF_TAG_GPS_LONGITUDE)), nullptr);
  EXPECT_EQ(after->size, 0u) << "no thumbnail of the unedited photo";
  // Read again, the upright pixels are not turned a second time.
  EXPECT_EQ(decodePicture(bytes).size(), QSize(300, 400));
}

TEST(DocumentExport, ReportsUnreadablePicturesAndLeavesExiflessSourcesAlone) {
  EXPECT_THROW(decodePicture(QByteArray("not a picture")), ImageEditorError);
  // The first 100 bytes still start like a JPEG but lack the picture data, so this tests a
  // truncated file and not an unknown format.
  EXPECT_THROW(decodePicture(jpegOf(QImage(64, 64, QImage::Format_RGB32)).left(100)), ImageEditorError);
  const QByteArray plain = jpegOf(QImage(8, 8, QImage::Format_RGB32));
  // The first argument is where the EXIF block is looked for. Whether it is a JPEG without one or
  // no JPEG at all, the second argument has to come back byte for byte.
  EXPECT_EQ(carryExif(plain, plain, {8, 8}), plain);
  EXPECT_EQ(carryExif(QByteArray("png?"), plain, {8, 8}), plain);
}

// Photos of today's cameras decode whole, past Qt's own 128 MB default: a
// 48 MP JPEG and a 72 MP PNG (a flat colour keeps them small).
TEST(PictureCodec, TodaysLargePhotosDecodeWhole) {
  // At four bytes a pixel the two pictures need 192 MB and about 288 MB once decoded, both above
  // the default limit.
  for (const auto& [size, format] : {std::pair{QSize(8000, 6000), "JPG"}, std::pair{QSize(9800, 7350), "PNG"}}) {
    QByteArray bytes;
    {
      // The flat picture lives in the inner scope, so it is freed before the decoder allocates its
      // own.
      QImage flat(size, QImage::Format_RGB32);
      flat.fill(QColor(40, 120, 200));
      QBuffer buffer(&bytes);
      buffer.open(QIODevice::WriteOnly);
      ASSERT_TRUE(flat.save(&buffer, format)) << format;
    }
    EXPECT_EQ(decodePicture(bytes).size(), size) << format;
  }
}

}  // namespace
}  // namespace kelvo
