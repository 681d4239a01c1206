/*
 * Makes a frame whose style sheet is rewritten with each colour that followColour passes on, its
 * selector naming the frame so that child frames keep their own look.
 */
#include "ui/tinted_box.h"

namespace kelvo {

QFrame* tintedBox(const QString& name, const ThemeColour& colour) {
  auto* box = new QFrame;
  box->setObjectName(name);
  followColour(box, QStringLiteral("fill"), colour, [box, name](const QColor& c) {
    box->setStyleSheet(QStringLiteral("QFrame#%1 { background: %2; border-radius: 12px; }").arg(name, c.name()));
  });
  return box;
}

}  // namespace kelvo
