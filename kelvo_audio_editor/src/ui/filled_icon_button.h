// An icon button drawn filled: its glyph in the on-primary colour on a
// primary disc (greyed while disabled).
#pragma once

#include "icon_button.h"

namespace kelvo {

class FilledIconButton final : public IconButton {
  Q_OBJECT
 public:
  using IconButton::IconButton;

 protected:
  void paintEvent(QPaintEvent* event) override;
};

}  // namespace kelvo
