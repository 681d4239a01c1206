// A decoded photo with the faces found in it: paints a look over every face
// and re-encodes the result as a JPEG, keeping the photo's EXIF block.
#pragma once

#include "face_look.h"
#include "face_shape.h"

#include <QByteArray>
#include <QImage>
#include <QPainter>
#include <QSize>

#include <qcoro/qcorotask.h>

#include <functional>
#include <memory>
#include <vector>

namespace kelvo {

class FacePicture {
 public:
  FacePicture(QImage image, std::vector<FaceShape> faces, QByteArray bytes);

  // Where a photo's faces are found. This build has no face finder: the
  // function answers nothing, at once, for every photo. A finder put here
  // answers the decoded photo (see `decode`) with one shape per face.
  using Finder = std::function<QCoro::Task<std::shared_ptr<FacePicture>>(QByteArray photo)>;
  static Finder finder;

  // The picture of `photo`, or none.
  static QCoro::Task<std::shared_ptr<FacePicture>> open(QByteArray photo);
  // `photo` decoded with its EXIF orientation applied; null when it cannot be.
  static QImage decode(const QByteArray& photo);

  QSize size() const { return image_.size(); }
  const std::vector<FaceShape>& faces() const { return faces_; }
  const QByteArray& bytes() const { return bytes_; }

  // The photo at the origin and the look over each face.
  void paint(QPainter& canvas, const FaceLook& look) const;
  // The painted photo as a JPEG of quality 93 with the source's EXIF block
  // (orientation 1, the new size, no thumbnail); encoded on a worker.
  QCoro::Task<QByteArray> jpeg(FaceLook look) const;
  void dispose();

 private:
  QImage image_;
  std::vector<FaceShape> faces_;
  QByteArray bytes_;
};

// The RGBA pixels as a JPEG of `quality` carrying the EXIF block of `source`
// where it has one that can be carried.
QByteArray encodeFacePicture(QByteArray rgba, int width, int height, int quality, QByteArray source);

// `photo` with `look` drawn over its faces; `photo` itself when the look is
// empty, no face is found or anything fails.
QCoro::Task<QByteArray> faceLookOnBytes(QByteArray photo, FaceLook look);

}  // namespace kelvo
