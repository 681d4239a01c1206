// The preview's decoded pictures stay within their bound: the least
// recently drawn goes first, and comes back when it is drawn again.
#include "ui/preview_pictures.h"

#include "test_support.h"

#include <QImage>

#include <gtest/gtest.h>

namespace kelvo {
namespace {

using kelvo::testing::waitUntil;

TEST(PreviewPictures, TheLeastRecentlyDrawnGoFirstBeyondTheBound) {
  kelvo::testing::ScratchFolder scratch;
  // Each decodes to 1600 x 1600 x 4 bytes, about 10 MB: eight are more than the bound.
  QStringList paths;
  for (int i = 0; i < 8; ++i) {
    QImage picture(1600, 1600, QImage::Format_RGB32);
    picture.fill(QColor::fromHsv(i * 40, 200, 200));
    paths << scratch.file(QStringLiteral("p%1.png").arg(i));
    ASSERT_TRUE(picture.save(paths.back()));
  }
  PreviewPictures& pictures = PreviewPictures::instance();
  const auto draw = [&](const QString& path) {
    return waitUntil([&] { return pictures.get(path, nullptr).has_value(); }, std::chrono::seconds(30));
  };
  for (const QString& path : paths) {
    ASSERT_TRUE(draw(path));
    ASSERT_TRUE(draw(paths.front()));  // the first is drawn all along
  }
  EXPECT_TRUE(pictures.holds(paths.front())) << "drawn most recently, kept";
  EXPECT_TRUE(pictures.holds(paths.back()));
  EXPECT_FALSE(pictures.holds(paths[1])) << "drawn longest ago, gone";
  qsizetype kept = 0;
  for (const QString& path : paths) kept += pictures.holds(path) ? 1 : 0;
  EXPECT_LE(kept * 1600 * 1600 * 4 / 1024, PreviewPictures::kKilobytes);
  // A picture that went is read again when it is drawn.
  EXPECT_TRUE(draw(paths[1]));
}

}  // namespace
}  // namespace kelvo
