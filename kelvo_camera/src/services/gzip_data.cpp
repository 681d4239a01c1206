/*
 * Decodes gzip data held in memory through zlib, one 64 KiB chunk of output at a time, and checks
 * the total against the limit before each chunk is kept. Inflater frees zlib's state when a fail
 * throws out of the loop.
 */
#include "services/gzip_data.h"

#include <QString>

#include <zlib.h>

#include <limits>
#include <stdexcept>

namespace kelvo {
namespace {

[[noreturn]] void fail(const QString& why) { throw std::runtime_error(why.toStdString()); }

// An inflate stream that ends itself.
class Inflater {
 public:
  Inflater() {
    // Adding 16 to the window bits makes zlib accept only a gzip wrapper, not zlib or raw deflate
    // data.
    if (inflateInit2(&stream, 16 + MAX_WBITS) != Z_OK) fail(QStringLiteral("gzip: out of memory"));
  }
  ~Inflater() { inflateEnd(&stream); }
  Inflater(const Inflater&) = delete;
  Inflater& operator=(const Inflater&) = delete;

  z_stream stream{};
};

}  // namespace

QByteArray gunzip(const QByteArray& data, std::int64_t limit) {
  // zlib counts its input in a uInt, so a larger size would be cut by the cast below.
  if (std::uint64_t(data.size()) > std::numeric_limits<uInt>::max()) fail(QStringLiteral("gzip: the data is too large"));
  Inflater inflater;
  z_stream& stream = inflater.stream;
  stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(data.constData()));
  stream.avail_in = uInt(data.size());

  QByteArray chunk(64 * 1024, Qt::Uninitialized);
  QByteArray whole;
  for (;;) {
    stream.next_out = reinterpret_cast<Bytef*>(chunk.data());
    stream.avail_out = uInt(chunk.size());
    const int status = inflate(&stream, Z_NO_FLUSH);
    if (status != Z_OK && status != Z_STREAM_END && status != Z_BUF_ERROR) {
      fail(QStringLiteral("bad gzip data: %1").arg(stream.msg ? QString::fromUtf8(stream.msg) : QString::number(status)));
    }
    const qsizetype produced = chunk.size() - qsizetype(stream.avail_out);
    // With a limit of 4194304 bytes, 64 full chunks of 65536 just fit and one byte more fails.
    if (std::int64_t(whole.size()) + produced > limit) {
      fail(QStringLiteral("gzip: the data is larger than %1 bytes when decoded").arg(limit));
    }
    whole.append(chunk.constData(), produced);
    if (status == Z_STREAM_END) {
      // Bytes left after a member must start another one; the reset keeps the input position, so
      // decoding goes on right behind the member's end.
      if (stream.avail_in == 0) return whole;
      inflateReset(&stream);  // another member follows
    } else if (status == Z_BUF_ERROR) {
      // No progress with a fresh output buffer: the input ran out inside a member.
      fail(QStringLiteral("bad gzip data: it ends early"));
    }
  }
}

}  // namespace kelvo
