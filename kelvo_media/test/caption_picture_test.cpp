/*
 * Checks the caption strip in three stages: its size and place in the picture, the text layout
 * within it, and the pixels drawn from that layout. The layout's box is measured from the strip's
 * top, not the picture's, so the drawing test can use its coordinates directly to find pixels.
 */
#include "ui/caption_picture.h"

#include "test_support.h"

#include <gtest/gtest.h>

namespace kelvo {
namespace {

// Height and top add up to the picture's height in each case, as 384 + 696 = 1080: the strip ends
// at the bottom edge.
struct StripCase {
  int w, h, height, top;
};

TEST(CaptionPicture, StripHeightAndTop) {
  const StripCase cases[] = {
      {1920, 1080, 384, 696}, {1080, 1920, 451, 1469}, {1280, 720, 256, 464},
      {640, 480, 171, 309},   {100, 20, 8, 12},
  };
  for (const StripCase& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.w << "x" << c.h);
    EXPECT_EQ(captionStripHeight(c.w, c.h), c.height);
    EXPECT_EQ(captionStripTop(c.w, c.h), c.top);
  }
}

TEST(CaptionPicture, BoxSitsAboveTheBottomMarginWithinTheWrapWidth) {
  const CaptionLayout layout = captionLayout(QStringLiteral("Hello there"), 1920, 1080);
  ASSERT_EQ(layout.lines, QStringList{QStringLiteral("Hello there")});
  EXPECT_DOUBLE_EQ(layout.margin, 27);
  // The strip is 384 high and 86.4 is 0.08 of 1080, so the box ends at 297.6.
  EXPECT_NEAR(layout.box.bottom(), 384 - 86.4, 1e-9);
  // 75 for the single line plus the margin of 27 above and below: 129.
  EXPECT_NEAR(layout.box.height(), 1.25 * 60 + 54, 1e-9);
  EXPECT_NEAR(layout.box.center().x(), 960, 1e-9);

  const CaptionLayout blanks = captionLayout(QStringLiteral("  hi  "), 1920, 1080);
  ASSERT_EQ(blanks.lines.size(), 1);
  EXPECT_TRUE(blanks.lines[0].startsWith(QStringLiteral("  hi")));  // laid out with its blanks
}

TEST(CaptionPicture, ATooLongCaptionEndsItsThirdLineInAnEllipsis) {
  const QString words = QStringLiteral("so many words that they cannot all fit ").repeated(20);
  const CaptionLayout layout = captionLayout(words, 640, 480);
  ASSERT_EQ(layout.lines.size(), 3);
  EXPECT_TRUE(layout.lines[2].endsWith(QChar(0x2026)));
  EXPECT_FALSE(layout.lines[0].endsWith(QChar(0x2026)));
  // The text may take 0.86 of the width, 550.4 here; the margins come on top.
  EXPECT_LE(layout.box.width(), 0.86 * 640 + 2 * layout.margin + 1e-9);
}

int alphaAt(const QByteArray& tga, int w, int x, int y) {
  // An 18-byte header, then 4 bytes a pixel with alpha last, rows from the top down. Pixel (2, 2)
  // at a width of 640 has its alpha at 18 + 1282 * 4 + 3 = 5149. Without the cast, 153 could read
  // as negative where char is signed.
  return static_cast<unsigned char>(tga[18 + (y * w + x) * 4 + 3]);
}

TEST(CaptionPicture, BlankStripIsTransparentAndACaptionDrawsItsBox) {
  const int w = 640, h = 360;
  const int stripHeight = captionStripHeight(w, h);
  const QByteArray blank = testing::run(captionPicture(QStringLiteral(" \t "), w, h));
  const QByteArray caption = testing::run(captionPicture(QStringLiteral("Hello"), w, h));
  ASSERT_EQ(blank.size(), 18 + w * stripHeight * 4);
  ASSERT_EQ(caption.size(), blank.size());
  bool anyOpaque = false;
  // Starts at the first pixel's alpha and steps from one alpha to the next.
  for (qsizetype i = 18 + 3; i < blank.size(); i += 4) anyOpaque |= blank[i] != 0;
  EXPECT_FALSE(anyOpaque);

  // Laid out again with the same input to learn where to look. The expected 153 is 0.6 of 255,
  // with 2 allowed for rounding.
  const CaptionLayout layout = captionLayout(QStringLiteral("Hello"), w, h);
  // Inside the box near its left edge: black at 60 %; outside: transparent.
  EXPECT_NEAR(alphaAt(caption, w, int(layout.box.left() + layout.margin / 2), int(layout.box.center().y())), 153, 2);
  EXPECT_EQ(alphaAt(caption, w, 2, 2), 0);
  // Some white text is drawn inside the box.
  int white = 0;
  for (int y = int(layout.box.top()); y < int(layout.box.bottom()); ++y)
    for (int x = int(layout.box.left()); x < int(layout.box.right()); ++x) {
      const auto* p = reinterpret_cast<const unsigned char*>(caption.constData() + 18 + (y * w + x) * 4);
      // All four bytes must be high, so the order of the colours does not matter and the
      // half-clear black of the box is not counted.
      white += p[0] > 240 && p[1] > 240 && p[2] > 240 && p[3] > 240;
    }
  // A low count, so that the check does not hang on the exact shapes of a font.
  EXPECT_GT(white, 20);
}

}  // namespace
}  // namespace kelvo
