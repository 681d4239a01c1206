// What an editor says when its draft cannot be written or read: once per screen,
// "The edit cannot be kept for later: the disk is full.", while the editor
// goes on working; and each draft kept aside, once, in the window.
#pragma once

#include <QString>
#include <QWidget>

namespace kelvo {

// From now on, while `screen` lives, the first draft of `kind` that cannot
// be written is told on it, and so is every draft kept aside (below).
void tellWhenDraftNotKept(QWidget* screen, const QString& kind);

// From now on, while `screen` lives, each draft kept aside and not yet told
// ("The unfinished edit could not be read; it was kept aside as <file>.")
// is told in its window, in a banner that stays until dismissed; those
// found while no screen could tell them are told as soon as it can. Copies
// found while the banner of others still shows join it.
void tellWhenDraftsKeptAside(QWidget* screen);

}  // namespace kelvo
