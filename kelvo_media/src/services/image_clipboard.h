// Putting a picture on the system clipboard as PNG: a PNG as it is, any
// other picture format decoded (its first frame) and encoded as PNG.
#pragma once

#include <QByteArray>

#include <qcoro/qcorotask.h>

namespace kelvo {

class ImageClipboard {
 public:
  // True when the picture was placed on the clipboard; false on any
  // failure, which goes to the debug log as "clipboard image: ...".
  static QCoro::Task<bool> write(QByteArray bytes);

  // The PNG form of `bytes`: unchanged when they begin as a PNG does (its
  // header read, its pixels never decoded), else the first frame encoded
  // as PNG. Fails when they are no picture.
  static QByteArray pngOf(const QByteArray& bytes);
};

}  // namespace kelvo
