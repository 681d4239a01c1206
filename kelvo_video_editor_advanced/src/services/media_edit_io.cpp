#include "services/media_edit_io.h"

#include "app_folders.h"
#include "clock.h"
#include "debug_log.h"
#include "json_files.h"
#include "kelvo/ffmpeg_runner/ffmpeg_log.h"
#include "services/camera_media.h"
#include "services/ffmpeg_arguments.h"
#include "services/ffmpeg_inputs.h"
#include "services/ffmpeg_jobs.h"
#include "services/ffmpeg_text.h"
#include "worker.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <utility>

namespace kelvo {

using media_edit_internal::n;

namespace {

const QString kSlideFit =
    QStringLiteral("scale=1280:720:force_original_aspect_ratio=decrease,pad=1280:720:(ow-iw)/2:(oh-ih)/2,setsar=1,") +
    encoderPictures();

// Microseconds since the epoch, never the same twice in this process.
std::int64_t uniqueMicros() {
  static std::int64_t last = 0;
  last = std::max(Clock::nowMicros(), last + 1);
  return last;
}

QString editName(std::int64_t micros) { return QStringLiteral("edit_%1").arg(micros); }

QCoro::Task<std::optional<Json>> mediaJson(QString path, JobStops stop = {}) {
  auto probing = probeInput(std::move(path), std::move(stop));
  const MediaInformation information = co_await std::move(probing);
  if (!information.json) co_return std::nullopt;
  co_return parseJson(information.json->toStdString());
}

const Json* streamsOf(const Json& info) {
  const auto found = info.find("streams");
  return found != info.end() && found->is_array() ? &*found : nullptr;
}

// A picture FFprobe marks as attached to the file (a song's cover), not a
// stream of its own: whatever its codec, since an MJPEG or PNG stream can
// be a whole video.
bool isCoverPicture(const Json& stream) {
  const auto disposition = stream.find("disposition");
  return disposition != stream.end() && disposition->is_object() &&
         jsonInteger(*disposition, "attached_pic").value_or(0) != 0;
}

const Json* firstVideoStream(const Json& info) {
  const Json* streams = streamsOf(info);
  if (streams == nullptr) return nullptr;
  for (const Json& stream : *streams)
    if (jsonString(stream, "codec_type") == QStringLiteral("video") && !isCoverPicture(stream)) return &stream;
  return nullptr;
}

// A rate FFprobe writes as "30/1" or "30000/1001"; nothing for "0/0".
std::optional<std::pair<std::int64_t, std::int64_t>> rateOf(const Json& stream, const char* key) {
  const QStringList parts = jsonString(stream, key).value_or(QString()).split(QLatin1Char('/'));
  if (parts.size() != 2) return std::nullopt;
  bool readNumerator = false;
  bool readDenominator = false;
  const std::int64_t numerator = parts[0].toLongLong(&readNumerator);
  const std::int64_t denominator = parts[1].toLongLong(&readDenominator);
  constexpr std::int64_t kLargest = std::int64_t(1) << 31;
  if (!readNumerator || !readDenominator || numerator <= 0 || denominator <= 0 || numerator > kLargest ||
      denominator > kLargest)
    return std::nullopt;
  return std::pair{numerator, denominator};
}

// What the main video's first picture stream tells: whether its pixels are
// square (also when unknown), and whether its rate is known to be constant:
// its stated rate and its average one agree (at a variable rate the stated
// one is the highest, or the first pictures').
MainPicture mainPictureOf(const Json& info) {
  MainPicture picture;
  const Json* stream = firstVideoStream(info);
  if (stream == nullptr) return picture;
  const QStringList ratio = jsonString(*stream, "sample_aspect_ratio").value_or(QString()).split(QLatin1Char(':'));
  if (ratio.size() == 2) {
    const int across = ratio[0].toInt();
    const int down = ratio[1].toInt();
    picture.squarePixels = across <= 0 || down <= 0 || across == down;
  }
  const auto stated = rateOf(*stream, "r_frame_rate");
  const auto average = rateOf(*stream, "avg_frame_rate");
  picture.constantRate = stated && average && stated->first * average->second == average->first * stated->second;
  return picture;
}

QCoro::Task<MainPicture> mainPictureOf(QString path) {
  try {
    auto reading = mediaJson(path);
    const std::optional<Json> info = co_await std::move(reading);
    if (info) co_return mainPictureOf(*info);
  } catch (const std::exception& error) {
    debugLog("probe media", error);
  }
  co_return MainPicture{};
}

// What FFprobe's JSON tells of a media file; nothing without a length.
std::optional<MediaProbe> probeOf(const Json& info) {
  const auto format = info.find("format");
  const QString durationText = format != info.end() ? jsonString(*format, "duration").value_or(QString()) : QString();
  bool read = false;
  MediaProbe probe;
  probe.duration = durationText.toDouble(&read);
  if (!read || !std::isfinite(probe.duration) || probe.duration <= 0) return std::nullopt;
  if (const Json* streams = streamsOf(info)) {
    for (const Json& stream : *streams) {
      const QString type = jsonString(stream, "codec_type").value_or(QString());
      if (type == QStringLiteral("video") && !isCoverPicture(stream)) probe.hasVideo = true;
      if (type == QStringLiteral("audio")) probe.hasAudio = true;
    }
  }
  return probe;
}

// What a stored track's check found.
struct TrackCheck {
  bool keep = true;
  QString unprobed;  // why its file could not be probed; it stays as stored
};

TrackCheck dropped(const TrackRef& track, const char* why) {
  debugLog("stored project", QStringLiteral("dropped %1: %2").arg(track->path, QLatin1String(why)));
  return {false, {}};
}

// Whether FFprobe's answer names any stream at all. FFprobe can end well
// with an empty answer ("{}", or no streams) on a file it did not really
// read: that says nothing of the file.
bool namesAStream(const std::optional<Json>& info) {
  const Json* streams = info ? streamsOf(*info) : nullptr;
  return streams != nullptr && std::any_of(streams->begin(), streams->end(), [](const Json& stream) {
           return jsonString(stream, "codec_type").has_value();
         });
}

// A track kept as it was stored, with why its file's answer says nothing
// of it, for the one banner of the opening.
TrackCheck keptAsStored(const QString& path, const QString& why) {
  debugLog("stored project", QStringLiteral("kept %1 as it was: %2").arg(path, why));
  return {true, why};
}

bool namesStreamOf(const Json* streams, const char* type) {
  return streams != nullptr && std::any_of(streams->begin(), streams->end(), [type](const Json& stream) {
           return jsonString(stream, "codec_type") == QLatin1String(type);
         });
}

// Whether a stored track may stay, its length bounded by its file's. The
// user picked its file wherever it lies (another drive too): it needs only
// to be a media file itself, never a device or a pipe that FFmpeg would
// read for ever (the probe refuses those as no media). An answer that says
// nothing of the file is no answer, and the track stays as it was stored:
// a file that could not be probed (no FFprobe, a time-out, a file it could
// not open), an answer without a stream, one without a length the probe
// could measure, or one without a stream of the track's kind (an FFprobe
// that misreads a file must not empty the project).
QCoro::Task<TrackCheck> fitToItsMedia(TrackRef track) {
  const QString path = track->path;
  if (!QDir::isAbsolutePath(path)) co_return dropped(track, "not a file");
  auto probing = probeInput(path);
  const MediaInformation information = co_await std::move(probing);
  if (information.notMedia) co_return dropped(track, "not a media file");
  const std::optional<Json> info = information.json ? parseJson(information.json->toStdString()) : std::nullopt;
  if (!namesAStream(info))
    co_return keptAsStored(path, information.json ? QStringLiteral("FFprobe found no stream in it") : information.failure);
  if (track->isStill) {
    // A picture has no length of its own: it needs only a picture stream.
    if (!namesStreamOf(streamsOf(*info), "video")) co_return keptAsStored(path, QStringLiteral("FFprobe found no picture in it"));
    co_return TrackCheck{};
  }
  const std::optional<MediaProbe> probe = probeOf(*info);
  if (!probe) co_return keptAsStored(path, QStringLiteral("FFprobe gave no length for it"));
  if (track->kind == TrackKind::video && !probe->hasVideo)
    co_return keptAsStored(path, QStringLiteral("FFprobe found no video stream in it"));
  if (track->kind != TrackKind::video && !probe->hasAudio)
    co_return keptAsStored(path, QStringLiteral("FFprobe found no sound stream in it"));
  track->length = std::min(track->length, probe->duration);
  if (track->trimmedTo && *track->trimmedTo >= track->length) track->trimmedTo.reset();
  co_return TrackCheck{};
}

// A still's length, a track's extension and its start are the user's own,
// but never beyond what the editor's controls could have set: a stored
// project claiming more would export for ever.
void boundUserLengths(EditProject& project) {
  const std::vector<TrackRef> all = project.tracks();
  if (all.empty()) return;
  const double anchor = project.video ? project.video->start : all.front()->start;
  for (const TrackRef& track : all) {
    track->start = std::clamp(track->start, anchor - EditTrack::kLongestPlay, anchor + EditTrack::kLongestPlay);
    if (track->isStill) track->length = std::min(track->length, EditTrack::kLongestPlay);
    if (track->extendedTo) {
      track->extendedTo = std::min(*track->extendedTo, EditTrack::kLongestPlay);
      if (*track->extendedTo <= track->trimmedTo.value_or(track->length)) track->extendedTo.reset();
    }
  }
}

}  // namespace

// Removes a failed or stopped export's file and its folder.
void removeExport(const QString& out) {
  removeQuietly(out);
  QDir().rmdir(QFileInfo(out).path());
}

namespace media_edit_internal {

QString fresh(const QString& extension) {
  const QString folder = AppFolders::temporary();
  QDir().mkpath(folder);
  QString path;
  do {
    path = AppFolders::join(folder, editName(uniqueMicros()) + QLatin1Char('.') + extension);
  } while (QFileInfo::exists(path));
  return path;
}

QString cleanName(const QString& name) {
  QString clean = name;
  for (const QChar bad : QStringLiteral("\\/:*?\"<>|")) clean.replace(bad, QLatin1Char('_'));
  return clean.trimmed();
}

QString namedFile(const QString& name, const QString& extension) {
  const QString temporary = AppFolders::temporary();
  QString folder;
  std::int64_t micros = 0;
  do {
    micros = uniqueMicros();
    folder = AppFolders::join(temporary, editName(micros));
  } while (QFileInfo::exists(folder) || !QDir().mkpath(folder));
  QString clean = cleanName(name);
  if (clean.isEmpty()) clean = editName(micros);
  return AppFolders::join(folder, clean + QLatin1Char('.') + extension);
}

QString exportFailure(const QString& lastLog) {
  QString message = QStringLiteral("Could not make the file.");
  if (logSaysDiskFull(lastLog)) return message + QLatin1Char(' ') + QString::fromLatin1(kDiskFullSentence);
  const QStringList lines = lastLog.split(QLatin1Char('\n'));
  for (auto line = lines.crbegin(); line != lines.crend(); ++line) {
    const QString text = readFfmpegLogLine(line->trimmed()).text.trimmed();
    if (!text.isEmpty()) return message + QStringLiteral(" (") + text + QLatin1Char(')');
  }
  return message;
}

}  // namespace media_edit_internal

QCoro::Task<std::optional<MediaProbe>> probeMedia(QString path, JobStops stop) {
  try {
    auto reading = mediaJson(path, stop);
    const std::optional<Json> info = co_await std::move(reading);
    if (info) co_return probeOf(*info);
  } catch (const std::exception& error) {
    debugLog("probe media", error);
  }
  co_return std::nullopt;
}

QCoro::Task<StoredProjectCheck> checkStoredProject(EditProject project) {
  StoredProjectCheck checked;
  try {
    // Every track's probe starts before the first is awaited: a file whose
    // probe hangs holds the opening for one probe's time, not each in turn.
    std::vector<TrackRef> tracks;
    if (project.video) tracks.push_back(project.video);
    for (const std::vector<TrackRef>* list : {&project.audio, &project.overlays})
      tracks.insert(tracks.end(), list->begin(), list->end());
    std::vector<QCoro::Task<TrackCheck>> checking;
    checking.reserve(tracks.size());
    for (const TrackRef& track : tracks) checking.push_back(fitToItsMedia(track));
    std::vector<TrackRef> dropped;
    for (std::size_t i = 0; i < tracks.size(); ++i) {
      const TrackCheck check = co_await std::move(checking[i]);
      if (!check.keep) dropped.push_back(tracks[i]);
      if (!check.unprobed.isEmpty()) checked.unprobed.push_back(check.unprobed);
    }
    const auto isDropped = [&dropped](const TrackRef& track) {
      return std::find(dropped.begin(), dropped.end(), track) != dropped.end();
    };
    if (project.video && isDropped(project.video)) project.video.reset();
    for (std::vector<TrackRef>* list : {&project.audio, &project.overlays}) std::erase_if(*list, isDropped);
    boundUserLengths(project);
  } catch (const std::exception& error) {
    debugLog("stored project", error);
  }
  checked.project = std::move(project);
  co_return checked;
}

QString unprobedSentence(const std::vector<QString>& reasons) {
  QStringList distinct;
  for (const QString& reason : reasons)
    if (!distinct.contains(reason)) distinct.push_back(reason);
  return QStringLiteral("Some tracks could not be read (%1): they stay in the project as they were.")
      .arg(distinct.join(QStringLiteral("; ")));
}

QCoro::Task<QString> makeSlideshow(std::vector<SlideshowItem> items) {
  if (items.empty()) throw CameraMediaException(QStringLiteral("No photos to combine."));
  const QString out = media_edit_internal::fresh(QStringLiteral("mp4"));
  QStringList args{QStringLiteral("-y")};
  QString failure;
  if (items.size() == 1) {
    args << stillInputOptions() << QStringLiteral("-loop") << QStringLiteral("1") << QStringLiteral("-framerate")
         << QStringLiteral("24") << QStringLiteral("-i") << items.front().path << QStringLiteral("-vf") << kSlideFit << QStringLiteral("-t")
         << n(items.front().seconds);
    failure = QStringLiteral("Could not create the photo video.");
  } else {
    QStringList parts;
    QString labels;
    for (std::size_t i = 0; i < items.size(); ++i) {
      args << stillInputOptions() << QStringLiteral("-loop") << QStringLiteral("1") << QStringLiteral("-framerate")
           << QStringLiteral("24") << QStringLiteral("-t") << n(items[i].seconds) << QStringLiteral("-i") << items[i].path;
      parts << QStringLiteral("[%1:v]").arg(i) + kSlideFit + QStringLiteral("[v%1]").arg(i);
      labels += QStringLiteral("[v%1]").arg(i);
    }
    parts << labels + QStringLiteral("concat=n=%1:v=1:a=0[vout]").arg(items.size());
    args << QStringLiteral("-filter_complex") << parts.join(QLatin1Char(';')) << QStringLiteral("-map")
         << QStringLiteral("[vout]");
    failure = QStringLiteral("Could not create the slideshow.");
  }
  args << ffmpeg_internal::videoEncoders().front() << out;
  auto running = ffmpeg_internal::runFFmpeg(std::move(args));
  if (!co_await std::move(running)) throw CameraMediaException(failure);
  co_return out;
}

QCoro::Task<void> MediaExport::cancel() {
  stopped = true;
  if (job) ffmpegRunner().cancel(job);
  co_return;
}

QCoro::Task<QString> exportProject(EditProject project, std::shared_ptr<MediaExport> control, bool mp3,
                                   QString name, ExportProgress onProgress) {
  if (const std::optional<QString> reason = project.problem(mp3)) throw CameraMediaException(*reason);
  if (!control) control = std::make_shared<MediaExport>();
  const double total = project.savedLength();
  MainPicture main;
  if (!mp3) {
    auto probing = mainPictureOf(project.video->path);
    main = co_await std::move(probing);
  }
  const std::vector<QStringList> attempts = mp3 ? std::vector<QStringList>{QStringList()} : ffmpeg_internal::videoEncoders();
  const auto onTime = [onProgress, total](std::int64_t ms) {
    if (onProgress && total > 0) onProgress(std::clamp(double(ms) / 1000 / total, 0.0, 1.0));
  };
  const auto onStarted = [control](FfmpegJobHandle job) {
    control->job = job;
    if (control->stopped) ffmpegRunner().cancel(job);
  };
  QString lastLog;
  for (const QStringList& encoder : attempts) {
    if (control->stopped) throw CameraMediaException(QStringLiteral("Stopped."));
    const QString out = media_edit_internal::namedFile(name, mp3 ? QStringLiteral("mp3") : QStringLiteral("mp4"));
    QStringList args = project.ffmpegArgs(out, mp3, encoder, main);
    QString log;
    auto running = ffmpeg_internal::runFFmpeg(std::move(args), &log, onTime, onStarted);
    const bool succeeded = co_await std::move(running);
    if (control->stopped) {
      removeExport(out);
      throw CameraMediaException(QStringLiteral("Stopped."));
    }
    if (succeeded) {
      if (onProgress) onProgress(1.0);
      co_return out;
    }
    lastLog = log;
    debugLog("media edit", log);
    removeExport(out);
  }
  throw CameraMediaException(media_edit_internal::exportFailure(lastLog));
}

}  // namespace kelvo
