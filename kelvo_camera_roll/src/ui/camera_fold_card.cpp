/*
 * Passes its arguments on to one new panel, moving the texts and the callback, and fixes the
 * summary to nothing and the attention mark to off.
 */
#include "ui/camera_fold_card.h"

namespace kelvo {

KelvoPanel* cameraFoldCard(QString icon, QString title, bool open, std::function<void()> onToggle, QWidget* child,
                           QWidget* parent) {
  auto* panel = new KelvoPanel({.icon = std::move(icon),
                                .title = std::move(title),
                                .child = child,
                                .open = open,
                                .summary = std::nullopt,
                                .attention = false,
                                .onToggle = std::move(onToggle)},
                               parent);
  // The name lets findChild and style sheets tell this card from other panels.
  panel->setObjectName(QStringLiteral("CameraFoldCard"));
  return panel;
}

}  // namespace kelvo
