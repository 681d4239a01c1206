// What the application sees of the clipboard picture service: puts a
// picture, given as PNG bytes, on the system clipboard.
#pragma once

#include "kelvo_image_clipboard_plugin.h"

#include <QByteArray>

#include <qcoro/qcorotask.h>

namespace kelvo {

class ImageClipboardService {
 public:
  static constexpr const char* kRegistrarName = KELVO_IMAGE_CLIPBOARD_REGISTRAR_NAME;
  virtual ~ImageClipboardService() = default;

  // Places the PNG bytes on the clipboard as "image/png", unchanged.
  // Fails (std::runtime_error) when the clipboard does not take them.
  virtual QCoro::Task<void> writePng(QByteArray png) = 0;
};

}  // namespace kelvo
