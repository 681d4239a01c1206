// A job's log as FFmpeg and FFprobe write it, read for the lines they log
// as errors and for the line that best says what went wrong once the
// paths it names are taken out; and a join list read for its files.
#include "fuzz_support.h"

#include "kelvo/ffmpeg_runner/ffmpeg_log.h"
#include "services/concat_list.h"
#include "services/ffmpeg_text.h"
#include "services/job_output_check.h"

#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const QByteArray bytes = kelvo::fuzz::bytesOf(data, size);
  for (const QString& file : kelvo::concatListFiles(bytes))
    if (file.isEmpty() || file.size() > bytes.size()) std::abort();
  const QString given = QString::fromUtf8(bytes);
  // The log's first third stands for a path it was handed.
  const QString log = kelvo::withoutPaths(given, {given.left(given.size() / 3)});
  const QStringList errors = kelvo::ffmpegErrorLines(log);
  if (errors.size() > log.count(QLatin1Char('\n')) + 1) std::abort();
  for (const QString& line : errors)
    if (line.size() > log.size()) std::abort();
  (void)kelvo::logSaysDiskFull(log);
  (void)kelvo::logSaysWriteFailed(log);
  if (kelvo::ffmpeg_internal::lastError(log).size() > log.size() + 1) std::abort();
  return 0;
}
