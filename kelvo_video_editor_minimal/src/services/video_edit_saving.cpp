/*
 * Up to three FFmpeg passes run in a row, each reading the file the one before it answered.
 * `current` is the newest path and `made` lists the files to delete, so both the normal end and
 * the error path can tidy up. An edit without a trim skips it all.
 */
#include "services/video_edit_saving.h"

#include "services/ffmpeg_jobs.h"
#include "services/ffmpeg_media_io.h"

#include <chrono>
#include <cmath>

namespace kelvo {
namespace {

using std::chrono::milliseconds;

Duration nearestMs(double ms) { return milliseconds(std::llround(ms)); }

}  // namespace

QCoro::Task<QString> makeEditedVideo(QString source, VideoEdit edit, std::int64_t lengthMs,
                                     std::optional<QByteArray> picture) {
  if (!edit.trim) co_return source;
  const TrimRange trim = *edit.trim;
  QString current = source;
  // Files made here, oldest first; all but the answer go in the end.
  QStringList made;
  // A step that answers its own input is not recorded, which keeps `source` out of the files
  // deleted below.
  const auto madeOne = [&made, &current](QString path) {
    if (path != current && !made.contains(path)) made << path;
    current = std::move(path);
  };
  try {
    const QString chain = shapeChain(edit);
    if (!chain.isEmpty()) {
      auto filtering = filterVideo(current, chain);
      madeOne(co_await std::move(filtering));
    }
    if (editRemade(edit, lengthMs)) {
      auto rendering = renderVideo(current, nearestMs(trim.end), edit.keepSound, edit.mute, picture, edit.song,
                                   edit.songVolume, nearestMs(trim.start));
      madeOne(co_await std::move(rendering));
    }
    if (edit.spoken) {
      BurnCaptionsOptions options;
      options.from = nearestMs(trim.start);
      options.to = nearestMs(trim.end);
      auto burning = burnCaptions(current, *edit.spoken, options);
      madeOne(co_await std::move(burning));
    }
  } catch (...) {
    // A handler cannot `co_await`, so this removal has to stay a plain call.
    for (const QString& path : made) removeQuietly(path);
    throw;
  }
  for (const QString& path : made)
    if (path != current) removeQuietly(path);
  co_return current;
}

}  // namespace kelvo
