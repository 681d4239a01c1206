// Pictures onto the real clipboard (offscreen platform) through the real
// clipboard picture service.
#include "services/image_clipboard.h"

#include "kelvo/image_clipboard/image_clipboard_service.h"

#include "engine_binding.h"
#include "test_support.h"

#include <QBuffer>
#include <QClipboard>
#include <QGuiApplication>
#include <QImage>
#include <QMimeData>
#include <QPainter>

#include <gtest/gtest.h>

#include <memory>

namespace kelvo {
// Each test hands encoded bytes to ImageClipboard::write and runs it to its yes or no answer;
// where a picture should arrive, the test then reads back what the clipboard offers as image/png.
// The fixture registers a fresh service under the registrar name and clears the clipboard before
// each test, so a picture left by an earlier one cannot satisfy a check. The last test takes the
// registration away again to reach the answer given without a service.
ImageClipboardService* makeImageClipboardServiceForTesting();

namespace {

QByteArray encoded(const QImage& image, const char* format) {
  QByteArray bytes;
  QBuffer buffer(&bytes);
  buffer.open(QIODevice::WriteOnly);
  image.save(&buffer, format);
  return bytes;
}

QImage picture(int width, int height, QColor colour) {
  QImage image(width, height, QImage::Format_RGB32);
  image.fill(colour);
  return image;
}

QByteArray clipboardPng() { return QGuiApplication::clipboard()->mimeData()->data("image/png"); }

class ImageClipboardTest : public ::testing::Test {
 protected:
  ImageClipboardTest() {
    // The binding gets a bare pointer. The member's initialiser has already run here, and the
    // destructor's body clears the binding before the member is destroyed.
    EngineBinding::setServiceForTesting(ImageClipboardService::kRegistrarName, service.get());
    QGuiApplication::clipboard()->clear();
  }
  ~ImageClipboardTest() override { EngineBinding::setServiceForTesting(ImageClipboardService::kRegistrarName, nullptr); }
  std::unique_ptr<ImageClipboardService> service{makeImageClipboardServiceForTesting()};
};

TEST_F(ImageClipboardTest, APngGoesOnByteForByte) {
  const QByteArray png = encoded(picture(30, 20, Qt::red), "PNG");
  EXPECT_TRUE(testing::run(ImageClipboard::write(png)));
  EXPECT_EQ(clipboardPng(), png);
}

TEST_F(ImageClipboardTest, AJpegBecomesAPngOfTheSameSize) {
  const QByteArray jpeg = encoded(picture(64, 48, Qt::blue), "JPG");
  EXPECT_TRUE(testing::run(ImageClipboard::write(jpeg)));
  const QByteArray png = clipboardPng();
  // The hex escape ends at P, which is no hex digit, so this is the byte 0x89 followed by "PNG".
  EXPECT_TRUE(png.startsWith("\x89PNG"));
  EXPECT_EQ(QImage::fromData(png).size(), QSize(64, 48));
}

TEST_F(ImageClipboardTest, AnAnimationGivesItsFirstFrame) {
  // Two frames: red then green (each a 1x1 image with its own local table).
  const QByteArray anim = QByteArray::fromHex(
      "4749463839610100010000000021ff0b4e45545343415045322e30030100000021f9040000000000"
      "2c000000000100010080ff0000000000000202440100"
      "21f90400000000002c00000000010001008000ff00000000000202440100"
      "3b");
  ASSERT_TRUE(testing::run(ImageClipboard::write(anim)));
  const QImage first = QImage::fromData(clipboardPng());
  ASSERT_EQ(first.size(), QSize(1, 1));
  // PNG loses no colour, so an exact comparison holds; the second frame's green would fail it.
  EXPECT_EQ(QColor(first.pixel(0, 0)), QColor(Qt::red));
}

TEST_F(ImageClipboardTest, NoPictureOrADamagedPngAnswersFalse) {
  const QByteArray png = encoded(picture(8, 8, Qt::green), "PNG");
  // In turn: nothing, plain text, the eight signature bytes alone, one byte more, and a start like
  // a PNG's that then breaks off into other bytes.
  for (const QByteArray& bytes : {QByteArray(), QByteArray("hello, this is text"), png.left(8), png.left(9),
                                  png.left(4) + QByteArray(100, 'x')}) {
    EXPECT_FALSE(testing::run(ImageClipboard::write(bytes))) << bytes.size();
  }
}

TEST_F(ImageClipboardTest, WithoutTheServiceItAnswersFalse) {
  // The bytes below are a whole PNG, so only the absent service can make the answer false.
  EngineBinding::setServiceForTesting(ImageClipboardService::kRegistrarName, nullptr);
  EXPECT_FALSE(testing::run(ImageClipboard::write(encoded(picture(4, 4, Qt::red), "PNG"))));
}

}  // namespace
}  // namespace kelvo
