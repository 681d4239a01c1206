// The home screen's foldable card: a kit panel with an icon, a title, the
// open flag and its toggle, no summary line and never marked as a problem.
#pragma once

#include "cards/panel.h"

namespace kelvo {

KelvoPanel* cameraFoldCard(QString icon, QString title, bool open, std::function<void()> onToggle, QWidget* child,
                           QWidget* parent = nullptr);

}  // namespace kelvo
