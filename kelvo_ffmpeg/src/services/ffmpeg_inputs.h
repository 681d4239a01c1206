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

// The file path an input names: `input` without its "file:" form.
QString pathOfInput(const QString& input);

// The options that go before a photo's "-i" so that FFmpeg reads it as the
// one picture it is: its image reader takes "%d" or "%03d" in a name for a
// numbered sequence, and picks another reader by a name such as "50%.jpg"
// that then refuses the picture's options ("-loop").
QStringList stillInputOptions();

// `arguments` with every input ("-i" followed by its name) in the "file:"
// form, except inputs whose format is FFmpeg's filter source ("-f lavfi"),
// whose name is a filter graph rather than a file.
QStringList withFileInputs(QStringList arguments);

// The paths of the files `arguments` read: every input but those of
// FFmpeg's filter source, without the "file:" form.
QStringList fileInputsOf(const QStringList& arguments);

// The paths of the inputs `arguments` read as join lists ("-f concat"),
// without the "file:" form.
QStringList concatListsOf(const QStringList& arguments);

}  // namespace kelvo
