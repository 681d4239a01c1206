// A tap target that announces its selected state as a checked button; only
// its owner changes the state, a tap never flips it by itself.
#pragma once

#include <QAbstractButton>

namespace kelvo {

// `button` checkable and checked while `*selected` holds; `selected` must
// outlive the button (a member of it).
inline void announceSelected(QAbstractButton* button, const bool* selected) {
  button->setCheckable(true);
  button->setChecked(*selected);
  QObject::connect(button, &QAbstractButton::toggled, button, [button, selected](bool) {
    if (button->isChecked() != *selected) button->setChecked(*selected);
  });
}

}  // namespace kelvo
