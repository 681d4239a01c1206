/*
 * Runs faceLookOnBytes, which takes an encoded photo and a look and answers with photo bytes,
 * against a finder the tests control. The fixture swaps the static FacePicture::finder for one
 * that puts the sample face on the decoded picture, counts its calls, and puts the old finder back
 * afterwards so that later tests do not inherit it. The tests follow both ways out: the input
 * bytes handed back as they are, or a new JPEG with the look drawn in and its Exif block adjusted.
 */
#include "face_picture.h"

#include "face_painter.h"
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

using F = FaceFilter;

QByteArray encoded(const QImage& image, const char* format) {
  // Declared before the buffer that writes into it, so it is destroyed after both the buffer and
  // the writer.
  QByteArray bytes;
  QBuffer buffer(&bytes);
  buffer.open(QIODevice::WriteOnly);
  QImageWriter writer(&buffer, format);
  writer.write(image);
  return bytes;
}

// A finder that finds the sample face in every photo it can decode.
class SampleFaceFinder : public ::testing::Test {
 protected:
  void SetUp() override {
    saved_ = FacePicture::finder;
    // The lambda reaches the counters through this, so it must not stay installed once the fixture
    // is gone; TearDown sees to that.
    FacePicture::finder = [this](QByteArray photo) -> QCoro::Task<std::shared_ptr<FacePicture>> {
      ++calls_;
      QImage image = FacePicture::decode(photo);
      // A photo that cannot be decoded gives a null pointer, while a decoded one without a face
      // gives a picture with an empty face list.
      if (image.isNull()) co_return std::shared_ptr<FacePicture>();
      std::vector<FaceShape> faces;
      if (withFace_) faces.push_back(FaceShape::sample(QRectF(QPointF(0, 0), image.size())));
      co_return std::make_shared<FacePicture>(std::move(image), std::move(faces), std::move(photo));
    };
  }
  void TearDown() override { FacePicture::finder = saved_; }

  FacePicture::Finder saved_;
  int calls_ = 0;
  bool withFace_ = true;
};

const FaceLook kCrown({F::crown}, QColor::fromRgba(0xFFC2185B), 0.6);

TEST(FaceLookOnBytes, WithoutAFaceFinderTheBytesComeBackUnchanged) {
  const QByteArray photo = encoded(QImage(64, 48, QImage::Format_RGB32), "jpeg");
  const QByteArray out = testing::run(faceLookOnBytes(photo, kCrown));
  // Copies of a QByteArray share one block until one of them is changed, so equal pointers show
  // that nothing was encoded again.
  EXPECT_EQ(out.constData(), photo.constData());  // the very same bytes, not a copy
  EXPECT_EQ(testing::run(faceLookOnBytes(QByteArray("not a picture"), kCrown)), QByteArray("not a picture"));
}

TEST_F(SampleFaceFinder, AnEmptyLookOrNoFaceLeavesThePhotoAlone) {
  const QByteArray photo = encoded(QImage(64, 48, QImage::Format_RGB32), "jpeg");
  EXPECT_EQ(testing::run(faceLookOnBytes(photo, FaceLook().withStrength(0.2))).constData(), photo.constData());
  EXPECT_EQ(calls_, 0) << "an empty look is not even decoded";
  withFace_ = false;
  EXPECT_EQ(testing::run(faceLookOnBytes(photo, kCrown)).constData(), photo.constData());
  EXPECT_EQ(calls_, 1);
}

TEST_F(SampleFaceFinder, TheLookIsDrawnAndTheExifBlockMended) {
  testing::ScratchFolder folder;
  QImage stored(400, 300, QImage::Format_RGB32);
  stored.fill(Qt::white);
  const QString photo = folder.file(QStringLiteral("photo.jpg"));
  const QString thumb = folder.file(QStringLiteral("thumb.jpg"));
  {
    // Both files close at the end of this block, which flushes them before exiftool reads the
    // photo and its thumbnail.
    QFile out(photo);
    ASSERT_TRUE(out.open(QIODevice::WriteOnly));
    out.write(encoded(stored, "jpeg"));
    QFile t(thumb);
    ASSERT_TRUE(t.open(QIODevice::WriteOnly));
    t.write(encoded(stored.scaled(160, 120), "jpeg"));
  }
  QString error;
  // Orientation 6 means the stored 400 by 300 picture is shown after a quarter turn, as 300 by
  // 400. The width and height tags describe the stored, unturned pixels.
  const std::optional<QByteArray> tagged = testing::taggedWithExiftool(
      photo, {QStringLiteral("-Orientation=6"), QStringLiteral("-IFD0:ImageWidth=400"),
               QStringLiteral("-IFD0:ImageHeight=300"), QStringLiteral("-Make=Kelvo"),
               QStringLiteral("-ThumbnailImage<=") + thumb}, error);
  ASSERT_TRUE(tagged) << error.toStdString();
  const QByteArray source = *tagged;
  {
    // Without a thumbnail and the old width here, the checks on the result could pass with nothing
    // having been changed.
    const Exif before = exifOf(source);
    ASSERT_TRUE(before);
    ASSERT_GT(before->size, 0u) << "the fixture has a thumbnail";
    ASSERT_EQ(numberTag(before.get(), EXIF_IFD_0, EXIF_TAG_IMAGE_WIDTH), 400);
  }

  const QByteArray bytes = testing::run(faceLookOnBytes(source, kCrown));
  ASSERT_NE(bytes, source);
  const QImage out = QImage::fromData(bytes, "jpeg");
  ASSERT_EQ(out.size(), QSize(300, 400)) << "drawn upright";
  // The crown's blue middle stone over the sample face of the upright picture.
  const FaceShape face = FaceShape::sample(QRectF(0, 0, 300, 400));
  // The y terms add up to -1.7044, so the stone lies about 1.7 eye distances above the line
  // between the eyes; -1.15 is the top of the sample head. The wide colour tolerance allows for
  // JPEG loss.
  const QPointF stone = faceTransform(face).map(QPointF(0.02, -1.15 + 0.12 - 0.6944 + 0.02));
  const QColor blue = out.pixelColor(stone.toPoint());
  EXPECT_NEAR(blue.red(), 0x1E, 24);
  EXPECT_NEAR(blue.green(), 0x88, 24);
  EXPECT_NEAR(blue.blue(), 0xE5, 24);

  const Exif after = exifOf(bytes);
  ASSERT_TRUE(after);
  // The pixels are already turned, so the tags must say upright and carry the swapped size.
  // Unrelated tags such as Make survive, while the old thumbnail, which would show the face
  // without its crown, goes together with its directory.
  EXPECT_EQ(numberTag(after.get(), EXIF_IFD_0, EXIF_TAG_ORIENTATION), 1);
  EXPECT_EQ(numberTag(after.get(), EXIF_IFD_0, EXIF_TAG_IMAGE_WIDTH), 300);
  EXPECT_EQ(numberTag(after.get(), EXIF_IFD_0, EXIF_TAG_IMAGE_LENGTH), 400);
  EXPECT_NE(exif_content_get_entry(after->ifd[EXIF_IFD_0], EXIF_TAG_MAKE), nullptr);
  EXPECT_EQ(after->size, 0u);
  EXPECT_EQ(after->ifd[EXIF_IFD_1]->count, 0u);
  EXPECT_EQ(FacePicture::decode(bytes).size(), QSize(300, 400)) << "not turned a second time";
}

TEST_F(SampleFaceFinder, APngComesBackAsAJpegWithoutExif) {
  QImage image(120, 90, QImage::Format_ARGB32);
  image.fill(Qt::gray);
  const QByteArray bytes = testing::run(faceLookOnBytes(encoded(image, "png"), kCrown));
  ASSERT_GE(bytes.size(), 2);
  EXPECT_EQ(uchar(bytes[0]), 0xFF);
  EXPECT_EQ(uchar(bytes[1]), 0xD8);
  // The length is given because the marker ends in two zero bytes, at which a plain C string would
  // stop.
  EXPECT_FALSE(bytes.contains(QByteArray("Exif\0\0", 6)));
  EXPECT_EQ(QImage::fromData(bytes, "jpeg").size(), QSize(120, 90));
}

}  // namespace
}  // namespace kelvo
