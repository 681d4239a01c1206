/*
 * Writes small archives to disk and checks what readBurstIndex makes of them: the offset of the
 * video, the parsed index and the text logged to stderr. The cases cover both codecs, damaged and
 * oversized input, the exact size limit and a missing zstd service. A readable archive gives an
 * offset even when its JSON is no object; an unreadable one gives neither value.
 */
#include "burst_fixture.h"

#include "services/burst_index.h"

#include "engine_binding.h"
#include "kelvo/zstd/zstd_service.h"

#include <gtest/gtest.h>

namespace kelvo {
namespace {

using testing::archiveBytes;
using testing::archiveOf;
using testing::gzipOf;
using testing::kGzip;
using testing::kZstd;
using testing::zstdOf;

class BurstIndexTest : public testing::BurstTest {
 protected:
  // Reads the archive `bytes` and answers the index and what was logged.
  std::pair<BurstIndex, std::string> read(const QByteArray& bytes) {
    // The name is the same for every call, so a later archive overwrites the earlier one, and the
    // log checks can expect this name.
    const QString path = place(QStringLiteral("1.kelvoburst"), bytes);
    ::testing::internal::CaptureStderr();
    BurstIndex index = readBurstIndex(path, service<ZstdService>());
    return {std::move(index), ::testing::internal::GetCapturedStderr()};
  }
};

const Json kIndex = Json::parse(R"({"count": 2, "frames": [{"round": 1}, {"blurry": true}], "other": "x"})");

TEST_F(BurstIndexTest, ReadsBothCodecsAndTellsWhereTheVideoStarts) {
  struct Case {
    unsigned char codec;
    QByteArray packed;
  };
  const QByteArray text = QByteArray::fromStdString(kIndex.dump());
  // Split data must be decoded to the end of the last part: stopping after the first would leave
  // half a JSON text. Codecs 2 and 255 show that values other than kZstd are read as gzip.
  const Case cases[] = {
      {kZstd, zstdOf(text)},
      {kZstd, zstdOf(text.left(10)) + zstdOf(text.mid(10))},  // two frames
      {kGzip, gzipOf(text)},
      {2, gzipOf(text)},
      {255, gzipOf(text.left(7)) + gzipOf(text.mid(7))},  // two members
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(int(c.codec));
    const auto [index, log] = read(archiveBytes(c.codec, c.packed, QByteArray("video bytes")));
    // Asserted first, since the next line dereferences it.
    ASSERT_TRUE(index.videoOffset);
    // The header takes 17 bytes: 12 of magic, 1 of codec and 4 of length. The video follows the
    // packed index.
    EXPECT_EQ(*index.videoOffset, 17 + c.packed.size());
    EXPECT_EQ(index.index, kIndex);
    EXPECT_EQ(log, "");
  }
}

// An array is valid JSON but not an index object, so the index stays empty while the video can
// still be found, and nothing is logged.
TEST_F(BurstIndexTest, JsonOfAnotherKindKeepsTheVideo) {
  const auto [index, log] = read(archiveOf(kZstd, Json::parse("[1, 2]"), QByteArray("video")));
  ASSERT_TRUE(index.videoOffset);
  EXPECT_FALSE(index.index);
  EXPECT_EQ(log, "");
}

TEST_F(BurstIndexTest, UnreadableArchivesGiveNothing) {
  const QByteArray text = QByteArray::fromStdString(kIndex.dump());
  const QByteArray good = archiveOf(kGzip, kIndex, QByteArray("video"));
  QByteArray badMagic = good;
  // Byte 10 is the '1' before the newline, the last visible character of the magic.
  badMagic[10] = '2';
  QByteArray highMagic = good;
  // 0xD2 is 'R' (0x52) with the top bit set, so a comparison that dropped that bit would wrongly
  // accept it.
  highMagic[0] = char(0xD2);
  QByteArray longLength = archiveBytes(kGzip, gzipOf(text));
  longLength[16] = char(0xFF);  // N of about 4 GiB in a small file
  // Past the cap but within the file: a file just large enough.
  const QByteArray overCap = archiveBytes(kZstd, QByteArray(kBurstIndexLimit + 1, 'z'));
  // 64 MiB of zeros is 16 times the 4194304 bytes named in the expected log, yet packs very small.
  // The limit must therefore hold for the unpacked size too.
  const QByteArray zeros(64 << 20, '\0');  // a few kilobytes either way
  const QByteArray emptyText;

  struct Case {
    const char* what;
    QByteArray bytes;
    const char* logged;  // a part of the log line, or "" for none
  };
  // A file that stops before byte 17 or has another magic is refused silently, and so is bad zstd
  // data; the other failures must log their reason. The archive one byte short has no video, so
  // its index ends exactly at the end of the file before the cut. Cutting 4 bytes off the gzip
  // data removes just the size field of its trailer. In the UTF-8 case, C3 needs a continuation
  // byte, which 28 is not.
  const Case cases[] = {
      {"empty file", QByteArray(), ""},
      {"short head", good.left(16), ""},
      {"another magic", badMagic, ""},
      {"a byte above 127 in the magic", highMagic, ""},
      {"damaged zstd", archiveBytes(kZstd, QByteArray("not zstd at all")), ""},
      {"zstd cut short", archiveBytes(kZstd, zstdOf(text).chopped(3)), ""},
      {"zstd of nothing", archiveBytes(kZstd, zstdOf(emptyText)), ""},
      {"length past the end", longLength, "runs past the end of the file"},
      {"length past the end by one", archiveBytes(kGzip, gzipOf(text)).chopped(1), "runs past the end of the file"},
      {"index larger than the cap", overCap, "larger than the limit"},
      {"zstd bomb", archiveBytes(kZstd, zstdOf(zeros)), "larger than 4194304 bytes"},
      {"gzip bomb", archiveBytes(kGzip, gzipOf(zeros)), "larger than 4194304 bytes"},
      {"bad gzip", archiveBytes(kGzip, QByteArray("not gzip")), "bad gzip data"},
      {"gzip cut short", archiveBytes(kGzip, gzipOf(text).chopped(4)), "bad gzip data"},
      {"not UTF-8", archiveBytes(kZstd, zstdOf(QByteArray("{\"count\": \"\xC3\x28\"}"))), "not UTF-8"},
      {"not JSON", archiveBytes(kGzip, gzipOf(QByteArray("{\"count\": 3"))), "not JSON"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const auto [index, log] = read(c.bytes);
    EXPECT_FALSE(index.videoOffset);
    EXPECT_FALSE(index.index);
    if (*c.logged == '\0') {
      EXPECT_EQ(log, "");
    } else {
      // The line must name the file as well as the reason.
      EXPECT_NE(log.find("burst index: 1.kelvoburst: "), std::string::npos) << log;
      EXPECT_NE(log.find(c.logged), std::string::npos) << log;
    }
  }
}

TEST_F(BurstIndexTest, AnIndexOfExactlyTheLimitIsRead) {
  // The index padded to the limit with a skippable zstd frame (magic
  // 0x184D2A50, then its length), which decoding passes over.
  QByteArray packed = zstdOf(QByteArray::fromStdString(kIndex.dump()));
  // The 8 bytes are the skippable frame's own magic and length. With 80 bytes packed, the padding
  // is the limit less 88, and 80 + 8 + padding meets the limit exactly.
  const std::uint32_t padding = std::uint32_t(kBurstIndexLimit - packed.size() - 8);
  packed += QByteArray("\x50\x2A\x4D\x18", 4);
  // The frame length is little-endian, so the lowest byte goes first.
  for (int shift = 0; shift < 32; shift += 8) packed += char((padding >> shift) & 0xFF);
  packed += QByteArray(qsizetype(padding), '\0');
  // Guards the test itself: one byte less would no longer touch the limit.
  ASSERT_EQ(packed.size(), kBurstIndexLimit);
  const auto [index, log] = read(archiveBytes(kZstd, packed, QByteArray("video")));
  ASSERT_TRUE(index.videoOffset);
  EXPECT_EQ(*index.videoOffset, 17 + kBurstIndexLimit);
  EXPECT_EQ(index.index, kIndex);
  EXPECT_EQ(log, "");
}

TEST_F(BurstIndexTest, WithoutTheZstdServiceAZstdIndexIsAFault) {
  // Takes away the service SetUp published, so the reader cannot find it there either; the next
  // SetUp puts it back.
  EngineBinding::setServiceForTesting(ZstdService::kRegistrarName, nullptr);
  const QString path = place(QStringLiteral("1.kelvoburst"), archiveOf(kZstd, kIndex));
  ::testing::internal::CaptureStderr();
  EXPECT_FALSE(readBurstIndex(path, nullptr).videoOffset);
  EXPECT_NE(::testing::internal::GetCapturedStderr().find("zstd service is not available"), std::string::npos);
}

}  // namespace
}  // namespace kelvo
