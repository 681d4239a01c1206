// A glyph of the icon font drawn as an icon, for buttons.
#pragma once

#include "theme_controller.h"

#include <QColor>
#include <QIcon>

class QAbstractButton;
class QLabel;

namespace kelvo {

// The glyph drawn as an icon of `size` in `colour`.
QIcon glyphIcon(const QString& glyph, const QColor& colour, int size);
// Gives `button` the glyph as its icon of `size` in `colour`, drawn again
// after every switch of the theme when the colour is the theme's.
void setGlyphIcon(QAbstractButton* button, const QString& glyph, const ThemeColour& colour, int size);
// The same as a label's picture.
void setGlyphPixmap(QLabel* label, const QString& glyph, const ThemeColour& colour, int size);

}  // namespace kelvo
