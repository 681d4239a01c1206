// Editing a selected track: the track sheet's numbers applied to it, and
// its file handed to the application's own editor for its kind (the photo
// editor for a still, the sound editor for a sound, the simple video editor
// for the main video), whose result replaces the track's file.
#pragma once

#include "ui/media_edit_host.h"

#include <qcoro/qcorotask.h>

namespace kelvo {

// Whether there is an editor for the track's kind (its hook is filled).
bool hasOwnEditor(const EditProject& project, const EditTrack& track);

// Opens the track sheet and applies its answer; continues into the track's
// own editor when the answer asks for it.
QCoro::Task<void> editTrack(MediaEditHost* host, TrackRef track);

// Opens the track's own editor and takes its result.
QCoro::Task<void> openOwnEditor(MediaEditHost* host, TrackRef track);

namespace media_edit_internal {
// The extension of encoded picture bytes: "png" for a PNG, else "jpg".
QString pictureExtension(const QByteArray& bytes);
}  // namespace media_edit_internal

}  // namespace kelvo
