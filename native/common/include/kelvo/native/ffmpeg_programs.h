// Where the FFmpeg programs are: next to the program first, then on the
// search path.
#pragma once

#include <QString>

namespace kelvo {

// The full path of the program `name` ("ffmpeg", "ffprobe"), or the empty
// text when it is nowhere to be found.
QString findFfmpegProgram(const QString& name);

}  // namespace kelvo
