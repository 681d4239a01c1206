/*
 * Opens a photo through a replaceable face finder, paints a look over its faces and encodes the
 * result as a JPEG. A whole run goes from finding, through painting into an RGBA image on the
 * calling side, to encoding on a worker. The original bytes stay with the picture because the
 * encoder takes the EXIF block from them. Disposing drops the decoded image but keeps the faces
 * and the bytes.
 */
#include "face_picture.h"

#include "debug_log.h"
#include "face_painter.h"
#include "model/exif_carry.h"
#include "model/picture_codec.h"
#include "worker.h"

#include <stdexcept>

namespace kelvo {

FacePicture::Finder FacePicture::finder = [](QByteArray) -> QCoro::Task<std::shared_ptr<FacePicture>> {
  co_return std::shared_ptr<FacePicture>();
};

FacePicture::FacePicture(QImage image, std::vector<FaceShape> faces, QByteArray bytes)
    : image_(std::move(image)), faces_(std::move(faces)), bytes_(std::move(bytes)) {}

QCoro::Task<std::shared_ptr<FacePicture>> FacePicture::open(QByteArray photo) {
  // Calling an empty std::function throws, so a cleared finder is treated as finding nothing.
  if (!finder) co_return std::shared_ptr<FacePicture>();
  auto finding = finder(std::move(photo));
  co_return co_await std::move(finding);
}

QImage FacePicture::decode(const QByteArray& photo) {
  try {
    return decodePicture(photo);
  } catch (const std::exception&) {
    // A null image stands for a photo that cannot be decoded.
    return {};
  }
}

// Time is fixed at 0, so animated items come out in the same pose on each paint.
void FacePicture::paint(QPainter& canvas, const FaceLook& look) const {
  canvas.drawImage(QPointF(0, 0), image_);
  if (look.isNone()) return;
  for (const FaceShape& face : faces_) paintFaceLook(canvas, face, look, 0);
}

QCoro::Task<QByteArray> FacePicture::jpeg(FaceLook look) const {
  QImage rendered(image_.size(), QImage::Format_RGBA8888);
  // An empty size, as after dispose, gives a null image and ends here with an exception.
  if (rendered.isNull()) throw std::runtime_error("the picture could not be read back");
  rendered.fill(Qt::transparent);
  {
    // The inner block ends the painter before the pixels are read.
    QPainter painter(&rendered);
    paint(painter, look);
  }
  const int width = rendered.width();
  const int height = rendered.height();
  // Copies the pixels out, so the image can be released before encoding. Four bytes a pixel leave
  // no padding between rows, which the encoder relies on when it takes width * 4 as the row
  // length.
  QByteArray rgba(reinterpret_cast<const char*>(rendered.constBits()), qsizetype(rendered.sizeInBytes()));
  rendered = QImage();
  if (rgba.isEmpty()) throw std::runtime_error("the picture could not be read back");
  // The closure owns the pixels and its own handle on the source bytes, so the worker does not
  // reach back into this object.
  auto encoding = onWorker([rgba = std::move(rgba), width, height, source = bytes_] {
    return encodeFacePicture(rgba, width, height, 93, source);
  });
  co_return co_await std::move(encoding);
}

void FacePicture::dispose() { image_ = QImage(); }

QByteArray encodeFacePicture(QByteArray rgba, int width, int height, int quality, QByteArray source) {
  // The image borrows the buffer without copying it; rgba must outlive it, which the by-value
  // parameter ensures.
  const QImage image(reinterpret_cast<const uchar*>(rgba.constData()), width, height, width * 4,
                     QImage::Format_RGBA8888);
  const QByteArray jpeg = encodePicture(image, {OutputFormat::jpeg, quality, image.size()});
  return carryExif(source, jpeg, QSize(width, height));
}

QCoro::Task<QByteArray> faceLookOnBytes(QByteArray photo, FaceLook look) {
  if (look.isNone()) co_return photo;
  auto opening = FacePicture::open(photo);
  std::shared_ptr<FacePicture> picture = co_await std::move(opening);
  if (!picture) co_return photo;
  // Returning the original here avoids a needless, lossy re-encode.
  if (picture->faces().empty()) {
    picture->dispose();
    co_return photo;
  }
  try {
    auto rendering = picture->jpeg(look);
    QByteArray bytes = co_await std::move(rendering);
    picture->dispose();
    co_return bytes;
  } catch (const std::exception& error) {
    // A failed rendering or encoding is logged, and control falls through to hand back the
    // untouched photo.
    debugLog("faceLookOnBytes", error);
  }
  picture->dispose();
  co_return photo;
}

}  // namespace kelvo
