#include "services/image_clipboard.h"

#include "kelvo/image_clipboard/image_clipboard_service.h"

#include "debug_log.h"
#include "engine_binding.h"
#include "picture_bound.h"
#include "worker.h"

#include <QBuffer>
#include <QImage>
#include <QImageReader>

#include <stdexcept>

namespace kelvo {
namespace {

bool isPng(const QByteArray& bytes) {
  return bytes.size() > 8 && static_cast<unsigned char>(bytes[0]) == 0x89 && bytes[1] == 'P' && bytes[2] == 'N' &&
         bytes[3] == 'G';
}

// Whether the PNG's signature and header chunk read, its pixels untouched.
bool pngHeaderReads(const QByteArray& bytes) {
  QBuffer buffer;
  buffer.setData(bytes);
  buffer.open(QIODevice::ReadOnly);
  QImageReader reader(&buffer, "png");
  reader.setAutoDetectImageFormat(false);
  const QSize size = reader.size();
  return size.width() > 0 && size.height() > 0;
}

QImage firstFrame(const QByteArray& bytes) {
  boundPictureDecoding();
  QBuffer buffer;
  buffer.setData(bytes);
  buffer.open(QIODevice::ReadOnly);
  QImageReader reader(&buffer);
  QImage frame = reader.read();
  if (frame.isNull())
    throw std::runtime_error(("the bytes are no picture: " + reader.errorString()).toStdString());
  return frame;
}

}  // namespace

QByteArray ImageClipboard::pngOf(const QByteArray& bytes) {
  if (isPng(bytes)) {
    // A PNG goes on as it is, never decoded (a photo of any size copies),
    // but only when its header reads as one: a file that is no PNG past
    // its first bytes would put a picture there that nothing can paste.
    if (!pngHeaderReads(bytes)) throw std::runtime_error("the bytes are no PNG picture");
    return bytes;
  }
  const QImage frame = firstFrame(bytes);
  QByteArray png;
  QBuffer out(&png);
  out.open(QIODevice::WriteOnly);
  if (!frame.save(&out, "PNG") || png.isEmpty()) throw std::runtime_error("could not encode the picture");
  return png;
}

QCoro::Task<bool> ImageClipboard::write(QByteArray bytes) {
  try {
    auto converting = onWorker([bytes] { return pngOf(bytes); });
    const QByteArray png = co_await std::move(converting);
    ImageClipboardService* clipboard = kelvo::service<ImageClipboardService>();
    if (!clipboard) throw std::runtime_error("there is no clipboard service");
    auto writing = clipboard->writePng(png);
    co_await std::move(writing);
    co_return true;
  } catch (const std::exception& error) {
    debugLog("clipboard image", error);
  }
  co_return false;
}

}  // namespace kelvo
