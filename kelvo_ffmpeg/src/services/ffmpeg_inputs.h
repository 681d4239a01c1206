// How FFmpeg and FFprobe are handed the files they read: in the "file:"
// form, so that no name is taken as an option (a name beginning with "-")
// or as another protocol (a name such as "concat:a|b" or "http:x"),
// whatever characters it holds. Every job and probe of the media service
// goes through these, in ffmpeg_jobs and the probe.
#pragma once

#include <QString>
#include <QStringList>

namespace kelvo {

// `path` in the "file:" form; a path already in that form is kept.
QString ffmpegInputPath(const QString& path);

// `arguments` with every input ("-i" followed by its name) in the "file:"
// form, except inputs whose format is FFmpeg's filter source ("-f lavfi"),
// whose name is a filter graph rather than a file.
QStringList withFileInputs(QStringList arguments);

}  // namespace kelvo
