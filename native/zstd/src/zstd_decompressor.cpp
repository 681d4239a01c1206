#include "zstd_decompressor.h"

#include <zstd.h>
#include <zstd_errors.h>

#include <memory>

namespace kelvo {
namespace {

ZstdOutput failed(ZstdOutput::Status status, QString error) {
  ZstdOutput output;
  output.status = status;
  output.error = std::move(error);
  return output;
}

class ZstdDecompressor final : public ZstdService {
 public:
  ZstdOutput decompress(const QByteArray& input, std::int64_t outputLimit) const override {
    using Status = ZstdOutput::Status;
    if (input.isEmpty()) return failed(Status::damaged, QStringLiteral("no zstd data"));
    const std::unique_ptr<ZSTD_DCtx, decltype(&ZSTD_freeDCtx)> context(ZSTD_createDCtx(), &ZSTD_freeDCtx);
    if (!context) return failed(Status::damaged, QStringLiteral("zstd: out of memory"));
    // The window zstd allows by default (128 MiB) is reserved, not touched:
    // what is written into it is the output, which the limit bounds.
    ZSTD_inBuffer in{input.constData(), std::size_t(input.size()), 0};
    QByteArray chunk(qsizetype(ZSTD_DStreamOutSize()), Qt::Uninitialized);
    QByteArray whole;
    std::size_t last = 1;
    // zstd does not take a frame's last byte before it has handed out all
    // of the frame's output, so the loop ends with everything flushed.
    while (in.pos < in.size) {
      ZSTD_outBuffer out{chunk.data(), std::size_t(chunk.size()), 0};
      last = ZSTD_decompressStream(context.get(), &out, &in);
      if (ZSTD_isError(last)) {
        if (ZSTD_getErrorCode(last) == ZSTD_error_frameParameter_windowTooLarge) {
          return failed(Status::tooLarge, QStringLiteral("zstd: the data asks for a window larger than 128 MiB"));
        }
        return failed(Status::damaged, QStringLiteral("zstd: %1").arg(QString::fromUtf8(ZSTD_getErrorName(last))));
      }
      if (std::int64_t(whole.size()) + std::int64_t(out.pos) > outputLimit) {
        return failed(Status::tooLarge, QStringLiteral("zstd: the data is larger than %1 bytes").arg(outputLimit));
      }
      whole.append(chunk.constData(), qsizetype(out.pos));
    }
    // Anything but 0 at the end of the input means a frame was cut.
    if (last != 0) return failed(Status::damaged, QStringLiteral("zstd: the data ends inside a frame"));
    ZstdOutput output;
    output.status = Status::done;
    output.bytes = std::move(whole);
    return output;
  }
};

}  // namespace

std::unique_ptr<ZstdService> makeZstdService() { return std::make_unique<ZstdDecompressor>(); }

}  // namespace kelvo
