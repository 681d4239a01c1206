#include "services/tga.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <vector>

namespace kelvo {
namespace {

std::vector<int> bytesOf(const QByteArray& bytes) {
  std::vector<int> out;
  for (char c : bytes) out.push_back(static_cast<unsigned char>(c));
  return out;
}

TEST(Tga, WritesTheHeaderThenBlueGreenRedAlpha) {
  const QByteArray rgba("\xff\x00\x00\xff\x00\x00\xff\x80", 8);  // red, half-transparent blue
  const std::vector<int> expected = {
      0, 0, 2, 0, 0, 0, 0, 0,  // ID length, colour map type, image type, colour map fields
      0, 0, 0, 0,              // X and Y origin
      2, 0, 1, 0,              // width 2, height 1
      32, 0x28,                // 32 bits, 8 alpha bits, first row at the top
      0, 0, 255, 255,          // red
      255, 0, 0, 128,          // blue at half opacity
  };
  EXPECT_EQ(bytesOf(tgaFromRgba(rgba, 2, 1)), expected);
}

TEST(Tga, SizesAreLittleEndianAndTheFileIsExactlyHeaderAndPixels) {
  const int width = 300, height = 258;
  const QByteArray tga = tgaFromRgba(QByteArray(width * height * 4, '\x07'), width, height);
  ASSERT_EQ(tga.size(), 18 + width * height * 4);
  const auto b = bytesOf(tga.left(18));
  EXPECT_EQ(b[12] + 256 * b[13], width);
  EXPECT_EQ(b[14] + 256 * b[15], height);
}

TEST(Tga, RefusesSizesItCannotWrite) {
  EXPECT_THROW(tgaFromRgba(QByteArray(8, '\0'), 3, 1), std::invalid_argument);
  EXPECT_THROW(tgaFromRgba(QByteArray(), 0, 0), std::invalid_argument);
  EXPECT_THROW(tgaFromRgba(QByteArray(65536 * 4, '\0'), 65536, 1), std::invalid_argument);
}

}  // namespace
}  // namespace kelvo
