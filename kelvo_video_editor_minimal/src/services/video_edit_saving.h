// What "Done" makes of an edit, through the FFmpeg media service: the shape
// filter on the whole video, then the render of the trim with the sound,
// the song and the text picture, then the spoken captions burned in with
// the source's times. Intermediate files are deleted; on failure every
// file made is deleted and the error passes on.
#pragma once

#include "services/video_edit_state.h"

#include <QByteArray>
#include <QString>

#include <qcoro/qcorotask.h>

#include <cstdint>
#include <optional>

namespace kelvo {

// The path of the result: `source` itself when nothing needed making (for
// instance spoken captions none of which falls into the trim), else a new
// file in the temporary folder that the caller owns. `picture` is the TGA
// of the text overlays, or nothing.
QCoro::Task<QString> makeEditedVideo(QString source, VideoEdit edit, std::int64_t lengthMs,
                                     std::optional<QByteArray> picture);

}  // namespace kelvo
