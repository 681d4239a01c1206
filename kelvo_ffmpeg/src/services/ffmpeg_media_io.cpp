/*
 * Probes, joins, trims, renders, filters and samples media by running FFmpeg and FFprobe jobs, and
 * answers with the path of a new file or a fact about an old one. A typical routine picks a fresh
 * output name, builds its arguments, awaits runToCompletion and hands the finished job to
 * failureLog, where an empty answer means success. Fallbacks such as other encoders are tried in
 * turn until one works, and the log of the last failure chooses the error thrown. Single-fact
 * probes instead log their errors and answer nothing. The table of last-frame answers outlives a
 * call, so that requests for the same video share one run.
 */
#include "services/ffmpeg_media_io.h"

#include "app_folders.h"
#include "debug_log.h"
#include "file_stamp.h"
#include "json_files.h"
#include "services/audio_pitch.h"
#include "services/camera_media.h"
#include "services/concat_list.h"
#include "services/ffmpeg_arguments.h"
#include "services/ffmpeg_inputs.h"
#include "services/ffmpeg_jobs.h"
#include "services/ffmpeg_text.h"
#include "services/media_info.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QPromise>

#include <qcoro/qcorofuture.h>

#include <algorithm>
#include <filesystem>
#include <memory>
#include <system_error>

namespace kelvo {

using ffmpeg_internal::fresh;
using ffmpeg_internal::lastError;
using ffmpeg_internal::videoEncoders;

namespace {

// Goes through probeInput, so a path that is not a regular file comes back as nothing rather than
// as an exception, and a file that states no length can carry a measured one.
QCoro::Task<std::optional<Json>> mediaInfo(QString path) {
  auto probing = probeInput(std::move(path));
  const MediaInformation information = co_await std::move(probing);
  if (!information.json) co_return std::nullopt;
  co_return parseJson(information.json->toStdString());
}

// Runs a job; on failure writes its log under `area` and answers it.
QCoro::Task<std::optional<QString>> failureLog(const FinishedJob& job, std::string_view area) {
  // Callers test the answer itself, not its text: a failed job with an empty log still answers an
  // empty string, which counts as a failure.
  if (job.succeeded()) co_return std::nullopt;
  auto reading = logOf(job);
  const QString log = co_await std::move(reading);
  debugLog(area, log);
  co_return log;
}

}  // namespace

// Probes ------------------------------------------------------------------

namespace {

// Reads one fact from a file's media information; never throws.
template <class T>
QCoro::Task<std::optional<T>> quietProbe(QString path, std::string_view area, std::optional<T> (*read)(const Json&)) {
  try {
    auto probing = mediaInfo(path);
    const auto info = co_await std::move(probing);
    // Nothing has several meanings for the caller: the probe gave no JSON, an error was logged
    // below, or `read` did not find the fact.
    if (info) co_return read(*info);
  } catch (const std::exception& error) {
    debugLog(area, error);
  }
  co_return std::nullopt;
}

}  // namespace

// The length comes from FFprobe's answer or from probeInput's measuring, without decoding;
// playingLength is the one that decodes.
QCoro::Task<std::optional<Duration>> videoLength(QString path) {
  return quietProbe<Duration>(std::move(path), "video length", &lengthOfInfo);
}

QCoro::Task<std::optional<std::pair<int, int>>> videoDisplaySize(QString path) {
  return quietProbe<std::pair<int, int>>(std::move(path), "video size", &displaySizeOfInfo);
}

namespace ffmpeg_internal {
// Callers choose their own meaning for a missing rate: soundRateTooLow takes it as not too low,
// editAudio works on with 44100.
QCoro::Task<std::optional<int>> sampleRate(QString path) {
  return quietProbe<int>(std::move(path), "sample rate", &sampleRateOfInfo);
}

// Has three answers: true, false, and nothing when the file could not be read. renderVideo relies
// on the difference between false and nothing.
QCoro::Task<std::optional<bool>> hasAudio(QString path) {
  return quietProbe<bool>(std::move(path), "sound stream", &hasAudioOfInfo);
}

// Unlike the quiet probes above, this throws CameraMediaException for a path that is not a regular
// file, so its callers fail before they start a job. When FFprobe gives no JSON the answer is a
// default StreamCopy.
QCoro::Task<StreamCopy> mp4CopyOf(QString path) {
  // The codec names are all it reads: FFprobe's answer as it is, without
  // the measuring of a length that probeInput adds for a file stating none.
  auto checking = refuseUnlessFiles({path});
  co_await std::move(checking);
  auto probing = ffmpegRunner().probeFile(ffmpegInputPath(path));
  const MediaInformation information = co_await std::move(probing);
  const std::optional<Json> info = information.json ? parseJson(information.json->toStdString()) : std::nullopt;
  co_return info ? mp4CopyOfInfo(*info) : StreamCopy{};
}
}  // namespace ffmpeg_internal

QCoro::Task<std::optional<Duration>> playingLength(QString path) {
  try {
    // Shared with the callback that is handed to the job layer, so the value does not depend on
    // this coroutine's frame. Each report overwrites the one before, which leaves the last time
    // FFmpeg reached.
    auto decoded = std::make_shared<std::optional<std::int64_t>>();
    auto running = runToCompletion(decodeAllArguments(path), {}, [decoded](std::int64_t ms) { *decoded = ms; });
    const FinishedJob job = co_await std::move(running);
    if (!job.succeeded()) {
      debugLog("video decode", path + QStringLiteral(" does not decode: ") + lastError(job.log));
      co_return std::nullopt;
    }
    // A job that reported no time, or only 0, has no playing length; it is not answered as a
    // length of zero.
    if (!*decoded || **decoded <= 0) co_return std::nullopt;
    // The report is in milliseconds and Duration is built from microseconds: a last report of 5250
    // gives Duration(5250000).
    co_return Duration(**decoded * 1000);
  } catch (const std::exception& error) {
    debugLog("video decode", error);
  }
  co_return std::nullopt;
}

// Answers the path unchanged. The encoded join, renderVideo and filterVideo await it as their last
// step before they answer.
QCoro::Task<QString> whatsappReady(QString path) { co_return path; }

// Joining, trimming and rendering ------------------------------------------

QCoro::Task<QString> joinAll(QStringList paths) {
  if (paths.isEmpty()) throw CameraMediaException(QStringLiteral("No videos to join."));
  // The join list's files are inputs too, though FFmpeg reads them through the list.
  auto checking = refuseUnlessFiles(paths);
  co_await std::move(checking);
  // Built before the list file gets a name, so a refusal here leaves nothing on disk to take back.
  const QByteArray joinList = concatListOfFiles(paths);  // refuses a path it cannot write
  const QString listPath = fresh(QStringLiteral("txt"));
  bool copied = false;
  QString out;
  QString lastLog;
  try {
    auto writing = writeWholeFile(listPath, joinList);
    co_await std::move(writing);
    out = fresh(QStringLiteral("mp4"));
    // Copying the streams is tried first, as it needs no encoder. Its failure is not final: the
    // log is kept and the encoding loop below takes over. Only an exception, such as a list that
    // cannot be written, ends the join here.
    auto running = runToCompletion(joinCopyArguments(listPath, out));
    const FinishedJob job = co_await std::move(running);
    auto checking = failureLog(job, "join videos (copy)");
    const std::optional<QString> log = co_await std::move(checking);
    copied = !log;
    if (log) lastLog = *log;
  } catch (...) {
    removeQuietly(listPath);
    throw;
  }
  // The list goes whether or not the copy worked, because the encoding runs below are given the
  // paths themselves.
  removeQuietly(listPath);
  if (copied) co_return out;

  // Sound is given up only after every encoder has failed with it. With two encoders A and B the
  // order is A with sound, B with sound, A without, B without.
  for (const bool withSound : {true, false}) {
    for (const QStringList& encoder : videoEncoders()) {
      out = fresh(QStringLiteral("mp4"));
      auto running = runToCompletion(joinEncodeArguments(paths, withSound, encoder, out));
      const FinishedJob job = co_await std::move(running);
      auto checking = failureLog(job, "join videos");
      const std::optional<QString> log = co_await std::move(checking);
      if (!log) {
        auto ready = whatsappReady(out);
        co_return co_await std::move(ready);
      }
      lastLog = *log;
    }
  }
  // Only the last attempt's log decides between the disk-full sentence and this message; the
  // earlier logs went to the debug log.
  throw jobFailure(lastLog, QStringLiteral("Could not join the videos."));
}

QCoro::Task<QString> wholePacketsOf(QString path) {
  const QString out = fresh(QStringLiteral("mp4"));
  auto running = runToCompletion(wholePacketsArguments(path, out));
  const FinishedJob job = co_await std::move(running);
  auto checking = failureLog(job, "whole packets");
  if (const std::optional<QString> log = co_await std::move(checking)) {
    // runToCompletion removes the output of a stopped job, of a failed write or of a result that
    // is not whole. After other failures it leaves the file, so it is removed here.
    removeQuietly(out);
    throw jobFailure(*log, QStringLiteral("Could not copy what plays of the video."));
  }
  co_return out;
}

// `end` comes before `start` here, while trimArguments takes `start` first. Both are a Duration,
// so a swap would compile without a word.
QCoro::Task<QString> trimVideo(QString path, Duration end, bool mute, Duration start) {
  auto asking = ffmpeg_internal::mp4CopyOf(path);
  const StreamCopy copy = co_await std::move(asking);
  const QString out = fresh(QStringLiteral("mp4"));
  auto running = runToCompletion(trimArguments(path, start, end, mute, out, copy));
  const FinishedJob job = co_await std::move(running);
  auto checking = failureLog(job, "trim video");
  if (const std::optional<QString> log = co_await std::move(checking))
    throw jobFailure(*log, QStringLiteral("Could not trim the video."));
  co_return out;
}

QCoro::Task<QString> renderVideo(QString path, Duration end, bool keepSound, bool mute,
                                 std::optional<QByteArray> overlay, std::optional<QString> song, double songVolume,
                                 Duration start) {
  // With no song and no overlay this is a plain trim, where `mute` alone is passed on for the
  // sound and `keepSound` is not looked at.
  if (!song && !overlay) {
    auto trimming = trimVideo(path, end, mute, start);
    co_return co_await std::move(trimming);
  }

  RenderChoice choice;
  choice.song = song;
  choice.songVolume = songVolume;
  choice.mute = mute;
  if (overlay) {
    choice.picture = fresh(QStringLiteral("tga"));
    auto writing = writeWholeFile(*choice.picture, *overlay);
    co_await std::move(writing);
  }
  // Has to be called on every way out once the picture is written: after success, on an exception,
  // and when all encoders have failed. A new early return below needs the call too.
  const auto dropPicture = [&choice] {
    if (choice.picture) removeQuietly(*choice.picture);
  };
  // Without a picture the set holds one empty argument list, so the loop below still runs once,
  // with no encoder arguments. An empty set would skip the loop and end in the failure message
  // without running a job.
  const EncoderSets encoders = choice.picture ? videoEncoders() : EncoderSets{QStringList()};
  QString lastLog;

  try {
    auto asking = ffmpeg_internal::mp4CopyOf(path);
    choice.copy = co_await std::move(asking);
    // The clip's own sound matters only when it is to be heard beside the song. In the other cases
    // the probe is skipped and `choice.mix` keeps its default.
    if (song && keepSound && !mute) {
      auto probing = ffmpeg_internal::hasAudio(path);
      const std::optional<bool> sound = co_await std::move(probing);
      // Never the song alone unasked: a clip whose sound cannot be told
      // is not made at all.
      if (!sound) throw CameraMediaException(QStringLiteral("Could not make the video: its own sound could not be read."));
      // A clip known to have no sound is no error: `mix` is then false.
      choice.mix = *sound;
    }
    for (const QStringList& encoder : encoders) {
      choice.encoder = encoder;
      const QString out = fresh(QStringLiteral("mp4"));
      auto running = runToCompletion(renderArguments(path, start, end, choice, out));
      const FinishedJob job = co_await std::move(running);
      auto checking = failureLog(job, "render video");
      if (const std::optional<QString> log = co_await std::move(checking)) {
        lastLog = *log;
        // Each encoder writes to a name of its own, so a failed attempt has to be removed before
        // the next one starts or it would stay behind.
        removeQuietly(out);
        continue;
      }
      auto ready = whatsappReady(out);
      const QString result = co_await std::move(ready);
      dropPicture();
      co_return result;
    }
  } catch (...) {
    dropPicture();
    throw;
  }
  dropPicture();
  throw jobFailure(lastLog, QStringLiteral("Could not make the video."));
}

// Filters, stills and last frames ------------------------------------------

QCoro::Task<QString> filterVideo(QString path, QString chain, JobStops stop) {
  QString last;
  QString lastLog;
  auto asking = ffmpeg_internal::mp4CopyOf(path);
  const StreamCopy copy = co_await std::move(asking);
  for (const QStringList& encoder : videoEncoders()) {
    const QString out = fresh(QStringLiteral("mp4"));
    // `stop` is copied, not moved, since a later turn needs it again. Once it is stopped, a
    // further turn starts no job: runToCompletion throws "Stopped.", which leaves the loop and
    // this routine.
    auto running = runToCompletion(filterVideoArguments(path, chain, encoder, out, copy), stop);
    const FinishedJob job = co_await std::move(running);
    auto checking = failureLog(job, "filter video");
    const auto log = co_await std::move(checking);
    if (!log) {
      auto ready = whatsappReady(out);
      co_return co_await std::move(ready);
    }
    last = lastError(*log);
    lastLog = *log;
  }
  // On a full disk jobFailure drops this message for its own sentence, so FFmpeg's last error is
  // shown only for other failures.
  throw jobFailure(lastLog, last.isEmpty() ? QStringLiteral("Could not filter the video.")
                                            : QStringLiteral("Could not filter the video: ") + last);
}

namespace {

// `area` is a view that is used after the job has been awaited, so its text must outlive the task;
// the callers here pass literals. `message` must end ready for FFmpeg's last error to be joined to
// it, as in "Could not filter the photo: ".
QCoro::Task<QString> filterPicture(QString path, QString chain, QString quality, std::string_view area,
                                   QString message, JobStops stop) {
  const QString out = fresh(QStringLiteral("jpg"));
  auto running = runToCompletion(filterPictureArguments(path, chain, quality, out), std::move(stop));
  const FinishedJob job = co_await std::move(running);
  auto checking = failureLog(job, area);
  if (const auto log = co_await std::move(checking)) throw jobFailure(*log, message + lastError(*log));
  co_return out;
}

}  // namespace

QCoro::Task<QString> filterPhoto(QString path, QString chain, JobStops stop) {
  return filterPicture(path, chain, QStringLiteral("2"), "filter photo", QStringLiteral("Could not filter the photo: "),
                       std::move(stop));
}

QCoro::Task<QString> filterStill(QString path, QString chain, JobStops stop) {
  return filterPicture(path, chain, QStringLiteral("3"), "filter still", QStringLiteral("Could not use that filter: "),
                       std::move(stop));
}

QCoro::Task<QString> filterSample(QString path, bool isVideo, JobStops stop) {
  // A video gets two tries, first with `fromOneSecond` set and then without it; a photo gets the
  // second kind only.
  const std::vector<bool> seeks = isVideo ? std::vector<bool>{true, false} : std::vector<bool>{false};
  QString lastLog;
  for (const bool fromOneSecond : seeks) {
    const QString out = fresh(QStringLiteral("jpg"));
    auto running = runToCompletion(filterSampleArguments(path, !isVideo, fromOneSecond, out), stop);
    FinishedJob job = co_await std::move(running);
    // Success of the job is not enough: the picture must also exist and hold some bytes, or the
    // next try gets its turn.
    if (job.succeeded() && isNonEmptyFile(out)) co_return out;
    auto reading = logOf(job);
    const QString log = co_await std::move(reading);
    debugLog("filter sample", log);
    lastLog = log;
  }
  throw jobFailure(lastLog, QStringLiteral("Could not read a picture from it."));
}

namespace {

// The stills a folder holds, in order: its files whose path holds "frame_"
// and ends with ".jpg" (case as written), with when each was last written.
std::vector<std::pair<QString, QDateTime>> stillsIn(const QString& folder) {
  std::vector<std::pair<QString, QDateTime>> stills;
  for (const QFileInfo& entry : QDir(folder).entryInfoList(QDir::Files)) {
    const QString file = entry.filePath();
    if (file.contains(QLatin1String("frame_")) && file.endsWith(QLatin1String(".jpg")))
      stills.emplace_back(file, entry.lastModified());
  }
  // Sorts by path as text and only then by time, so "frame_10.jpg" comes before "frame_2.jpg". The
  // order follows the numbers only when they are padded to one width.
  std::sort(stills.begin(), stills.end());
  return stills;
}

}  // namespace

QCoro::Task<QStringList> videoStills(QString video, QString folder) {
  // Carries the finding out of the try block. An exception derived from std::exception and thrown
  // inside it would be logged and dropped by the handler below.
  bool diskFull = false;
  try {
    QDir().mkpath(folder);
    // A picture is known by its path and its last write time together. One that this run writes
    // over gets a new time and so counts as this run's; by path alone it would pass for an old
    // one.
    const auto before = stillsIn(folder);
    auto running = runToCompletion(videoStillsArguments(video, folder));
    const FinishedJob job = co_await std::move(running);
    auto checking = failureLog(job, "video stills");
    const std::optional<QString> log = co_await std::move(checking);
    const auto after = stillsIn(folder);
    if (!log) {
      QStringList stills;
      // Answers all the stills in the folder, so they are this run's alone only if the folder held
      // none before.
      for (const auto& [file, written] : after) stills.append(file);
      co_return stills;
    }
    // A failed run takes back the pictures it wrote (the last one may be
    // cut off); those of an earlier run that it left alone stay.
    for (const auto& still : after)
      if (std::find(before.begin(), before.end(), still) == before.end()) removeQuietly(still.first);
    diskFull = logSaysDiskFull(*log);
  } catch (const std::exception& error) {
    debugLog("video stills", error);
  }
  // A full disk is the one failure said: an empty answer would read as a
  // video without pictures.
  if (diskFull) throw CameraMediaException(QString::fromLatin1(kDiskFullSentence));
  co_return QStringList();
}

namespace {

using LastFrame = std::optional<QString>;

// The answers of videoLastFrame by the video's file (see fileStamp),
// pending or finished.
QHash<QString, QFuture<LastFrame>>& lastFrames() {
  // No lock guards the table, so its users must stay on one thread. An entry is removed only when
  // its answer is empty; one with a picture stays until the process ends.
  static QHash<QString, QFuture<LastFrame>> answers;
  return answers;
}

// 32-bit FNV-1a of the path's UTF-8 bytes: the same in every run.
std::uint32_t pathHash(const QString& path) {
  // The hash is part of the cached picture's file name. Changing the constants or the order of the
  // steps would leave pictures already on disk unfound.
  std::uint32_t hash = 2166136261u;
  for (const char byte : path.toUtf8()) {
    // The cast matters where char is signed: byte 0xC3 would otherwise widen to a negative number
    // and flip the upper 24 bits as well. The multiplication wraps modulo 2^32, which is defined
    // for unsigned values.
    hash ^= static_cast<unsigned char>(byte);
    hash *= 16777619u;
  }
  return hash;
}

// Moves the finished picture over its cache name in one step.
void publishFile(const QString& from, const QString& to) {
  // The paths are built from UTF-16 so that names outside ASCII survive on Windows, where a narrow
  // string is read in the local code page. A file already under the target name is replaced.
  std::error_code error;
  std::filesystem::rename(std::filesystem::path(from.toStdU16String()), std::filesystem::path(to.toStdU16String()),
                          error);
  if (error) throw std::runtime_error("cannot rename " + from.toStdString() + ": " + error.message());
}

QCoro::Task<LastFrame> makeLastFrame(QString path, QString stamp) {
  // This exception does not reach whoever asked for the frame: settleLastFrame logs it and settles
  // the answer as nothing.
  if (!QFileInfo(path).isFile()) throw std::runtime_error("no video file at " + path.toStdString());
  const QString folder = AppFolders::temporary() + QStringLiteral("/camera_frames");
  QDir().mkpath(folder);
  // "display": frames in the clip's display shape (earlier ones, kept under
  // the bare name, may be squeezed and are not served).
  const QString name = QStringLiteral("%1_%2_display").arg(pathHash(path)).arg(stamp);
  const QString cached = folder + QLatin1Char('/') + name + QStringLiteral(".jpg");
  // Finds pictures made by an earlier run of the program too, as the name depends only on the path
  // and the stamp. An empty file is not served but made again.
  if (isNonEmptyFile(cached)) co_return cached;

  // FFmpeg writes under a working name that becomes the cache name only
  // once the picture is whole, so a killed run never leaves a file that a
  // later request would serve.
  const QString working = folder + QLatin1Char('/') + name + QStringLiteral(".part.jpg");
  for (const bool lastSecondOnly : {true, false}) {
    // Both tries use the same working name, and a killed run may have left a file there. Without
    // the removal, the size check below could take old bytes for this try's picture.
    removeQuietly(working);
    auto running = runToCompletion(lastFrameArguments(path, lastSecondOnly, working));
    const FinishedJob job = co_await std::move(running);
    if (job.succeeded() && isNonEmptyFile(working)) {
      publishFile(working, cached);
      co_return cached;
    }
    auto reading = logOf(job);
    const QString log = co_await std::move(reading);
    debugLog("last frame", log);
  }
  removeQuietly(working);
  co_return std::nullopt;
}

// Makes the last frame and settles the shared answer kept under `key`;
// never throws.
QCoro::Task<void> settleLastFrame(QString path, QString stamp, QString key,
                                  std::shared_ptr<QPromise<LastFrame>> promise) {
  LastFrame answer;
  try {
    auto making = makeLastFrame(path, stamp);
    answer = co_await std::move(making);
  } catch (const std::exception& error) {
    debugLog("last frame", error);
  }
  // The entry goes before the promise is finished, because a waiter may resume on finish() and ask
  // again at once; it must not find the failed answer.
  if (!answer) lastFrames().remove(key);  // a later request tries again
  promise->addResult(answer);
  promise->finish();
}

}  // namespace

QCoro::Task<std::optional<QString>> videoLastFrame(QString path) {
  // Another file at the same path (a rename into a freed name, a file
  // written over) is another video, with a last frame of its own.
  const QString stamp = fileStamp(QFileInfo(path));
  // The newline keeps the two parts apart: without it, path "a1" with stamp "2" and path "a" with
  // stamp "12" would share a key.
  const QString key = path + QLatin1Char('\n') + stamp;
  QFuture<LastFrame> answer;
  if (const auto found = lastFrames().constFind(key); found != lastFrames().constEnd()) {
    // Copies of a QFuture share one result, so a request made while the frame is still being made
    // waits for that same run.
    answer = *found;
  } else {
    auto promise = std::make_shared<QPromise<LastFrame>>();
    promise->start();
    answer = promise->future();
    // Must come before settleLastFrame is called. A QCoro task starts running on the call and may
    // finish before it returns, for instance when the video is missing; inserting afterwards would
    // put back the failed answer it has just removed.
    lastFrames().insert(key, answer);
    (void)settleLastFrame(path, stamp, key, promise);
  }
  co_return co_await answer;
}

// Sound ---------------------------------------------------------------------

QCoro::Task<bool> soundRateTooLow(QString path) {
  auto probing = ffmpeg_internal::sampleRate(std::move(path));
  const std::optional<int> rate = co_await std::move(probing);
  // An unknown rate answers false, and so does a rate exactly at the limit.
  co_return rate && *rate < kLowestSoundRate;
}

QCoro::Task<QString> audioPreviewWav(QString path, std::optional<QString> target, JobStops stop) {
  // The argument of value_or is evaluated even when `target` is given, so fresh() still makes its
  // folder and uses up a number. A given `target` is also the file removed on failure.
  const QString out = target.value_or(fresh(QStringLiteral("wav")));
  auto running = runToCompletion(audioPreviewArguments(path, out), std::move(stop));
  const FinishedJob job = co_await std::move(running);
  auto checking = failureLog(job, "preview wav");
  if (const std::optional<QString> log = co_await std::move(checking)) {
    // Nothing half-written stays behind to fill the disk further.
    QFile::remove(out);
    throw jobFailure(*log, QStringLiteral("Could not open the recording to play."));
  }
  co_return out;
}

QCoro::Task<void> runAudioGraph(QStringList inputs, QString graph, QString out, JobStops stop) {
  // runFFmpeg writes through a pointer to this local, which stays valid because this coroutine
  // waits for the job to end. The text is filled in only on failure.
  QString log;
  auto running = ffmpeg_internal::runFFmpeg(audioGraphArguments(inputs, graph, out), &log, {}, {}, std::move(stop));
  if (co_await std::move(running)) co_return;
  debugLog("sound edit", log);
  throw jobFailure(log, QStringLiteral("Could not change the sound."));
}

QCoro::Task<QString> editAudio(QString path, Duration end, Duration start, EditAudioOptions options, JobStops stop) {
  const QString out = fresh(QStringLiteral("m4a"));
  // The export sets the speed without moving the pitch, so it takes the
  // pitch the preview promises rather than the preview filter's factor.
  const double factor = audioExportPitchFactor(options.keepPitch, options.semitones, options.speed);
  // The file is probed only when the speed filters depend on its rate. The probe does not fail the
  // edit: an unreadable rate falls back to the same 44100.
  int rate = 44100;
  if (editAudioNeedsSpeedFilters(options.speed, factor) && speedFiltersNeedRate(factor)) {
    auto probing = ffmpeg_internal::sampleRate(path);
    rate = (co_await std::move(probing)).value_or(44100);
  }
  const QStringList filters = editAudioFilters(options.volume, options.speed, factor, rate);
  auto running = runToCompletion(editAudioArguments(path, start, end, filters, out), std::move(stop));
  const FinishedJob job = co_await std::move(running);
  auto checking = failureLog(job, "edit audio");
  if (const std::optional<QString> log = co_await std::move(checking))
    throw jobFailure(*log, QStringLiteral("Could not change the recording."));
  co_return out;
}

}  // namespace kelvo
