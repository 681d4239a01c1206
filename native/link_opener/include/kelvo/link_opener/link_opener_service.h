// What the application sees of the link opener service: opens a link, or a
// settings page, with the desktop's default handler.
#pragma once

#include "kelvo_link_opener_plugin.h"

#include <QUrl>

#include <qcoro/qcorotask.h>

namespace kelvo {

class LinkOpener {
 public:
  static constexpr const char* kRegistrarName = KELVO_LINK_OPENER_REGISTRAR_NAME;
  virtual ~LinkOpener() = default;

  // Hands `link` to its default handler; fails (std::runtime_error) when
  // there is none.
  virtual QCoro::Task<void> open(QUrl link) = 0;
};

}  // namespace kelvo
