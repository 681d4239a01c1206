/*
 * Feeds the service frames made by zstd itself and checks the status, bytes and error it answers
 * with. Two helpers make whole frames, one by the one-shot call and one by the streaming call, and
 * the tests join, cut or pass them on. Each test gets a service of its own from the fixture.
 */
#include "zstd_decompressor.h"

#include <zstd.h>

#include <gtest/gtest.h>

namespace kelvo {
namespace {

using Status = ZstdOutput::Status;

QByteArray compressed(const QByteArray& plain, int level = 3) {
  QByteArray out(qsizetype(ZSTD_compressBound(std::size_t(plain.size()))), Qt::Uninitialized);
  const std::size_t size = ZSTD_compress(out.data(), std::size_t(out.size()), plain.constData(),
                                         std::size_t(plain.size()), level);
  EXPECT_FALSE(ZSTD_isError(size));
  // The buffer was sized for the worst case and never initialised, so only the bytes written may
  // stay.
  out.resize(qsizetype(size));
  return out;
}

// A stream written without its content size, as a streaming writer makes it.
QByteArray streamed(const QByteArray& plain) {
  ZSTD_CCtx* context = ZSTD_createCCtx();
  QByteArray out(qsizetype(ZSTD_compressBound(std::size_t(plain.size()))), Qt::Uninitialized);
  ZSTD_inBuffer in{plain.constData(), std::size_t(plain.size()), 0};
  ZSTD_outBuffer buffer{out.data(), std::size_t(out.size()), 0};
  // Zero means the frame is finished and flushed. With a full buffer the result would stay above
  // zero and the loop would not end, hence the worst-case size above.
  while (ZSTD_compressStream2(context, &buffer, &in, ZSTD_e_end) != 0) {
  }
  ZSTD_freeCCtx(context);
  out.resize(qsizetype(buffer.pos));
  return out;
}

class ZstdServiceTest : public ::testing::Test {
 protected:
  std::unique_ptr<ZstdService> service = makeZstdService();
};

TEST_F(ZstdServiceTest, DecompressesWholeFramesOneAfterAnother) {
  const QByteArray first = QByteArray("{\"count\": 3}").repeated(1000);
  const QByteArray second("and a second frame");
  // The output is 12,000 + 18 bytes, well below the 1 MiB limit.
  const ZstdOutput output = service->decompress(compressed(first) + streamed(second), 1 << 20);
  ASSERT_EQ(output.status, Status::done) << output.error.toStdString();
  EXPECT_EQ(output.bytes, first + second);
}

TEST_F(ZstdServiceTest, TheLimitIsTheLargestOutputAccepted) {
  const QByteArray plain(5000, 'x');
  // Only output past the limit is refused: 5000 > 5000 is false, while 5000 > 4999 is true.
  EXPECT_EQ(service->decompress(compressed(plain), 5000).status, Status::done);
  const ZstdOutput over = service->decompress(compressed(plain), 4999);
  EXPECT_EQ(over.status, Status::tooLarge);
  EXPECT_TRUE(over.bytes.isEmpty());
}

TEST_F(ZstdServiceTest, ABombStopsAtTheLimit) {
  // 256 MiB of zeros in a few kilobytes, with and without the content size
  // in the frame header.
  const QByteArray zeros(256 << 20, '\0');
  for (const QByteArray& bomb : {compressed(zeros, 1), streamed(zeros)}) {
    ASSERT_LT(bomb.size(), 64 << 10);
    for (const std::int64_t limit : {std::int64_t{1} << 20, std::int64_t{16} << 20}) {
      const ZstdOutput output = service->decompress(bomb, limit);
      EXPECT_EQ(output.status, Status::tooLarge) << limit;
      EXPECT_FALSE(output.error.isEmpty());
    }
  }
}

TEST_F(ZstdServiceTest, DamagedInputIsRefused) {
  const QByteArray good = compressed(QByteArray("some index text ").repeated(200));
  struct Case {
    const char* what;
    QByteArray input;
  };
  // Empty input is refused before zstd sees it. The cut inputs run out without a zstd error and
  // are told by a last result other than 0; in the final case the first frame's finished output is
  // dropped too.
  const Case cases[] = {
      {"empty", QByteArray()},
      {"not zstd", QByteArray("{\"count\": 1}")},
      {"cut in the middle", good.left(good.size() / 2)},
      {"last byte missing", good.chopped(1)},
      {"a whole frame and a cut one", good + good.left(6)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const ZstdOutput output = service->decompress(c.input, 1 << 20);
    EXPECT_EQ(output.status, Status::damaged);
    EXPECT_TRUE(output.bytes.isEmpty());
    EXPECT_FALSE(output.error.isEmpty());
  }
}

}  // namespace
}  // namespace kelvo
