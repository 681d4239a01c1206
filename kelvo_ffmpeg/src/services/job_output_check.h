// Whether a job that FFmpeg ended with the code 0 left a whole output.
//
// FFmpeg 5.1 exits 0 when the disk fills while it writes the end of a file
// (it only logs "Error writing trailer" and "Error closing file"), so the
// code alone says nothing of the file. A job's output is whole when its log
// holds no write or close error, its output file exists and is longer than
// 0 bytes and FFprobe reads it, and a timed output probes to the time FFmpeg
// said it wrote, within a small tolerance.
#pragma once

#include <QString>
#include <QStringList>

#include <qcoro/qcorotask.h>

#include <cstdint>
#include <memory>
#include <optional>

namespace kelvo {

class JobStop;

// The name a job writes to: its last argument, unless that is an input or
// one of FFmpeg's outputs that are no file ("-", "pipe:...").
std::optional<QString> jobOutputName(const QStringList& arguments);

// The file a job writes: its output name, unless that is a numbered
// pattern ("frame_%04d.jpg").
std::optional<QString> jobOutputFile(const QStringList& arguments);

// Whether a line the log holds as an error tells of a write or a close
// that failed.
bool logSaysWriteFailed(const QString& log);

// Why the output of a job that exited with 0 is not whole, as one log line
// (its text holds "No space left on device" when the disk is full); nothing
// when it is whole. `writtenMs` is the last output time FFmpeg reported.
// `stop`, when given, ends the check's FFprobe with the job's other work.
QCoro::Task<std::optional<QString>> outputNotWhole(QStringList arguments, QString log,
                                                   std::optional<std::int64_t> writtenMs,
                                                   std::shared_ptr<JobStop> stop = {});

}  // namespace kelvo
