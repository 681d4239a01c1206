// The rounded, tinted box that holds a card's transcript and its sound
// preview.
#pragma once

#include <QColor>
#include <QFrame>
#include <QString>

namespace kelvo {

// A frame named `name` filled with `colour`, its corners rounded by 12.
QFrame* tintedBox(const QString& name, const QColor& colour);

}  // namespace kelvo
