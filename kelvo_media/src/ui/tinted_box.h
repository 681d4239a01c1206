// The rounded, tinted box that holds a card's transcript and its sound
// preview.
#pragma once

#include "theme_controller.h"

#include <QFrame>
#include <QString>

namespace kelvo {

// A frame named `name` filled with `colour` (following the theme), its
// corners rounded by 12.
QFrame* tintedBox(const QString& name, const ThemeColour& colour);

}  // namespace kelvo
