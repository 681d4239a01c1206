// What an editor says when its draft cannot be written: once per screen,
// "The edit cannot be kept for later: the disk is full.", while the editor
// goes on working.
#pragma once

#include <QString>
#include <QWidget>

namespace kelvo {

// From now on, while `screen` lives, the first draft of `kind` that cannot
// be written is told on it.
void tellWhenDraftNotKept(QWidget* screen, const QString& kind);

}  // namespace kelvo
