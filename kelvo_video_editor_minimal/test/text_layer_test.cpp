// The text overlays: their export picture (its size, TGA form and straight
// alpha), their drawing within the layer, and taps and drags on the layer.
#include "ui/text_layer.h"

#include "test_support.h"

#include <QMouseEvent>
#include <QtTest/QTest>

#include <gtest/gtest.h>

namespace kelvo {
namespace {

Caption caption(const char* text, bool boxed, double x = 0.5, double y = 0.3, QRgb colour = 0xFFFF0000) {
  return {TextChoice(QString::fromUtf8(text), colour, boxed, 1), x, y};
}

int u16(const QByteArray& bytes, int at) { return quint8(bytes[at]) | (quint8(bytes[at + 1]) << 8); }

// The TGA's pixel (B, G, R, A) at (x, y), top row first.
QColor pixelOf(const QByteArray& tga, int x, int y) {
  const int at = 18 + (y * u16(tga, 12) + x) * 4;
  return QColor(quint8(tga[at + 2]), quint8(tga[at + 1]), quint8(tga[at]), quint8(tga[at + 3]));
}

TEST(TextLayer, TheExportPictureIsAtLeast1920OnItsLongerSideWithStraightAlpha) {
  EXPECT_FALSE(wordsPicture({}, QSizeF(960, 540)));
  EXPECT_DOUBLE_EQ(wordsPictureRatio(QSizeF(960, 540)), 2);
  EXPECT_DOUBLE_EQ(wordsPictureRatio(QSizeF(2400, 1350)), 1);
  const auto small = wordsPicture({caption("Hi", true)}, QSizeF(960, 540));
  ASSERT_TRUE(small);
  EXPECT_EQ(u16(*small, 12), 1920);
  EXPECT_EQ(u16(*small, 14), 1080);
  EXPECT_EQ(small->size(), 18 + 1920 * 1080 * 4);
  EXPECT_EQ(quint8((*small)[16]), 32);
  const auto large = wordsPicture({caption("Hi", true)}, QSizeF(2400, 1350));
  EXPECT_EQ(u16(*large, 12), 2400);

  // The red box lies around (0.5, 0.3); its inside is opaque red, the
  // corners of the picture transparent.
  const QColor inBox = pixelOf(*small, 960 - 40, int(0.3 * 1080));
  EXPECT_EQ(inBox.alpha(), 255);
  EXPECT_GT(inBox.red(), 240);
  EXPECT_EQ(pixelOf(*small, 5, 5).alpha(), 0);
  // A half-transparent box keeps its colour (not darkened by its alpha).
  const auto faint = wordsPicture({caption("Hi", true, 0.5, 0.3, 0x80FF0000)}, QSizeF(960, 540));
  const QColor faintBox = pixelOf(*faint, 960 - 40, int(0.3 * 1080));
  EXPECT_NEAR(faintBox.alpha(), 128, 2);
  EXPECT_GT(faintBox.red(), 240);
  EXPECT_THROW(wordsPicture({caption("Hi", false)}, QSizeF(0, 0)), std::runtime_error);
}

TEST(TextLayer, ABoxIsCentredOnItsPlaceAndAtMostNineTenthsOfTheWidth) {
  const QSizeF layer(400, 300);
  const QRectF box = captionBox(caption("Hi", false, 0.25, 0.5), layer);
  EXPECT_NEAR(box.center().x(), 100, 0.5);
  EXPECT_NEAR(box.center().y(), 150, 0.5);
  const QRectF wide = captionBox(caption("a long line of words that will never fit on one line of this layer", true), layer);
  EXPECT_LE(wide.width(), 0.9 * 400 + 1e-9);
  EXPECT_GT(wide.height(), box.height() * 1.5);  // wrapped
  // The size rule: 0.06 of the smaller side times the factor.
  Caption big = caption("Hi", false);
  big.choice = TextChoice("Hi", 0xFFFFFFFF, false, 3);
  EXPECT_GT(captionBox(big, layer).height(), 2.5 * captionBox(caption("Hi", false), layer).height() - 8 * 3);
}

TEST(TextLayer, ATapAsksForTheTextAndADragMovesItsCentreWithinThePicture) {
  std::vector<int> taps, ends;
  std::pair<double, double> moved{-1, -1};
  TextLayer layer({.onTap = [&](int index) { taps.push_back(index); },
                   .onMove = [&](int, double x, double y) { moved = {x, y}; },
                   .onDragEnd = [&](int index) { ends.push_back(index); }});
  layer.resize(400, 300);
  layer.setTexts({caption("One", true, 0.5, 0.5), caption("Two", true, 0.5, 0.5)});
  layer.show();
  const QPoint centre(200, 150);
  QTest::mouseClick(&layer, Qt::LeftButton, {}, centre);
  EXPECT_EQ(taps, std::vector<int>{1});  // the later one is on top
  QTest::mousePress(&layer, Qt::LeftButton, {}, centre);
  QMouseEvent move(QEvent::MouseMove, QPointF(900, -50), QPointF(900, -50), Qt::NoButton, Qt::LeftButton, {});
  QCoreApplication::sendEvent(&layer, &move);
  QTest::mouseRelease(&layer, Qt::LeftButton, {}, QPoint(399, 1));
  EXPECT_EQ(moved, (std::pair<double, double>{1, 0}));
  EXPECT_EQ(ends, std::vector<int>{1});
  EXPECT_EQ(taps.size(), 1u);
  // Off while busy.
  layer.setActive(false);
  QTest::mouseClick(&layer, Qt::LeftButton, {}, QPoint(200, 150));
  EXPECT_EQ(taps.size(), 1u);
}

}  // namespace
}  // namespace kelvo
