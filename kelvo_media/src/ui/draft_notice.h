// What an editor says when its draft cannot be written or read: once per screen,
// "The edit cannot be kept for later: the disk is full.", while the editor
// goes on working.
#pragma once

#include <QString>
#include <QWidget>

namespace kelvo {

// From now on, while `screen` lives, the first draft of `kind` that cannot
// be written is told on it, and so is each draft of `kind` that could not be
// read and was kept aside ("The unfinished edit could not be read; it was
// kept aside as <file>.").
void tellWhenDraftNotKept(QWidget* screen, const QString& kind);

}  // namespace kelvo
