/*
 * Reads the head and index of a burst archive in steps that each need the one before: magic, codec
 * and length, the bounds of that length, decompression, then the checks on the text and the parse.
 * Faults travel as exceptions to readBurstIndex, which turns both kinds into an empty result:
 * Quiet passes without a word, while a std::exception is logged with the file's name. The video is
 * not read, only its offset worked out.
 */
#include "services/burst_index.h"

#include "services/gzip_data.h"

#include "debug_log.h"
#include "json_nesting.h"
#include "kelvo/zstd/zstd_service.h"

#include <QFile>
#include <QFileInfo>
#include <QStringDecoder>

#include <stdexcept>

namespace kelvo {
namespace {

constexpr char kMagic[] = "RUZODIREZA1\n";
constexpr int kMagicSize = 12;
constexpr unsigned char kZstdCodec = 1;

// Faults that end the reading without a log line.
struct Quiet {};

[[noreturn]] void fail(const QString& why) { throw std::runtime_error(why.toStdString()); }

std::int64_t indexLength(const QByteArray& head) {
  std::uint32_t length = 0;
  // The lowest byte comes first: 2C 01 00 00 gives 0x2C + 0x01 * 256 = 300. The cast to uint8_t
  // keeps a byte of 0x80 or more from being sign-extended over the higher bits.
  for (int i = 0; i < 4; ++i) length |= std::uint32_t(std::uint8_t(head[13 + i])) << (8 * i);
  return length;
}

QByteArray decompressed(const QByteArray& packed, unsigned char codec, const ZstdService* zstd) {
  if (codec != kZstdCodec) return gunzip(packed, kBurstIndexTextLimit);
  if (zstd == nullptr) fail(QStringLiteral("the zstd service is not available"));
  ZstdOutput output = zstd->decompress(packed, kBurstIndexTextLimit);
  switch (output.status) {
    case ZstdOutput::Status::done:
      if (output.bytes.isEmpty()) throw Quiet{};
      return std::move(output.bytes);
    case ZstdOutput::Status::damaged:
      throw Quiet{};
    case ZstdOutput::Status::tooLarge:
      break;
  }
  fail(output.error);
}

Json parsedText(const QByteArray& text) {
  QStringDecoder utf8(QStringDecoder::Utf8);
  // The decoder is lazy: the conversion to QString does the decoding, so without this otherwise
  // unused variable hasError would have nothing to report.
  [[maybe_unused]] const QString decoded = utf8(text);
  if (utf8.hasError()) fail(QStringLiteral("the index is not UTF-8 text"));
  if (!nestsWithin(text.constBegin(), text.constEnd()))
    fail(QStringLiteral("the index nests deeper than %1 levels").arg(kJsonDepthLimit));
  try {
    return Json::parse(text.constBegin(), text.constEnd());
  } catch (const Json::exception& error) {
    fail(QStringLiteral("the index is not JSON: %1").arg(QString::fromUtf8(error.what())));
  }
}

BurstIndex read(QFile& file, const ZstdService* zstd) {
  const QByteArray head = file.read(kBurstHeaderSize);
  if (head.size() < kBurstHeaderSize) throw Quiet{};
  if (head.left(kMagicSize) != QByteArray(kMagic, kMagicSize)) throw Quiet{};
  const auto codec = static_cast<unsigned char>(head[12]);
  const std::int64_t length = indexLength(head);
  const std::int64_t size = file.size();
  // The sum is 64-bit, so even the largest 32-bit length cannot wrap it. In a 100-byte file a
  // length of 83 passes and 84 fails.
  if (kBurstHeaderSize + length > size) {
    fail(QStringLiteral("the index of %1 bytes runs past the end of the file (%2 bytes)").arg(length).arg(size));
  }
  if (length > kBurstIndexLimit) {
    fail(QStringLiteral("the index of %1 bytes is larger than the limit of %2 bytes").arg(length).arg(kBurstIndexLimit));
  }
  const QByteArray packed = file.read(length);
  if (packed.size() != length) fail(QStringLiteral("the index could not be read whole: %1").arg(file.errorString()));
  Json parsed = parsedText(decompressed(packed, codec, zstd));
  BurstIndex result;
  result.videoOffset = kBurstHeaderSize + length;
  // JSON of another kind, such as an array, leaves index empty, yet the video offset stays set.
  if (parsed.is_object()) result.index = std::move(parsed);
  return result;
}

}  // namespace

BurstIndex readBurstIndex(const QString& path, const ZstdService* zstd) {
  QFile file(path);
  try {
    if (!QFileInfo(path).isFile()) fail(QStringLiteral("not a file"));
    if (!file.open(QIODevice::ReadOnly)) fail(QStringLiteral("cannot open it: %1").arg(file.errorString()));
    return read(file, zstd);
  } catch (const Quiet&) {
  } catch (const std::exception& error) {
    debugLog("burst index", QStringLiteral("%1: %2").arg(QFileInfo(path).fileName(), QString::fromUtf8(error.what())));
  }
  return {};
}

}  // namespace kelvo
