// A glyph of the icon font drawn as an icon, for buttons.
#pragma once

#include <QColor>
#include <QIcon>

namespace kelvo {

// The glyph drawn as an icon of `size` in `colour`.
QIcon glyphIcon(const QString& glyph, const QColor& colour, int size);

}  // namespace kelvo
