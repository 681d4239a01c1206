// The FFmpeg media service: free-standing routines that probe, join, trim,
// render, filter, caption and edit media through the FFmpeg job runner
// service.
//
// Routines that make media write a fresh file under the temporary folder's
// "camera" folder and answer its path, which then belongs to the caller;
// they throw CameraMediaException with a finished sentence on failure,
// after writing the job's whole log to the debug log under their area.
// The probes and the still and last-frame lookups never throw: they answer
// nothing (or an empty list) and write what went wrong to the debug log.
// Everything runs on the application thread and waits for FFmpeg, which
// runs on the runner's own threads.
#pragma once

#include "services/caption_plan.h"
#include "services/ffmpeg_text.h"
#include "services/timed_words.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <qcoro/qcorotask.h>

#include <functional>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

namespace kelvo {

class JobStop;      // services/ffmpeg_jobs.h
struct StreamCopy;  // services/media_info.h

// Probes.
QCoro::Task<std::optional<Duration>> videoLength(QString path);
// (width, height) as shown: swapped for a video turned by 90 or 270 degrees.
QCoro::Task<std::optional<std::pair<int, int>>> videoDisplaySize(QString path);
// How long a video plays when read through: every picture and sound is
// decoded, and nothing is answered when any of them does not decode (a
// file cut off by a full disk or a kill) or the file cannot be read. The
// length is the time FFmpeg decoded, not what the file's headers state.
QCoro::Task<std::optional<Duration>> playingLength(QString path);
// The hand-over step of a finished video: answers the path unchanged.
QCoro::Task<QString> whatsappReady(QString path);

namespace ffmpeg_internal {
QCoro::Task<std::optional<int>> sampleRate(QString path);
// Whether the file has a sound stream; nothing when it cannot be read.
QCoro::Task<std::optional<bool>> hasAudio(QString path);
// What of the file's streams a job may copy into an MP4, by the codec
// names FFprobe reads; a file it cannot read is copied whole (the job then
// tells what fails). Every job that copies streams into an MP4 asks this.
QCoro::Task<StreamCopy> mp4CopyOf(QString path);
}  // namespace ffmpeg_internal

// Joining, trimming and rendering.
QCoro::Task<QString> joinAll(QStringList paths);
// A copy of a video with its whole packets only: a packet that a cut-off
// write left only part of is dropped, with what the file holds after it.
QCoro::Task<QString> wholePacketsOf(QString path);
QCoro::Task<QString> trimVideo(QString path, Duration end, bool mute, Duration start);
// `overlay` is the bytes of a picture file (a TGA of any size, scaled to the
// video); `songVolume` from 0 to 1. With a song, the video's own sound is
// mixed under it when the video has one and `keepSound` is on and `mute`
// off; a mix that fails fails the render (it never drops that sound), and
// so does a video whose sound cannot be told.
QCoro::Task<QString> renderVideo(QString path, Duration end, bool keepSound, bool mute,
                                 std::optional<QByteArray> overlay, std::optional<QString> song, double songVolume,
                                 Duration start);

// Filters, stills and last frames. A page's `stop` ends their jobs when it
// closes.
QCoro::Task<QString> filterVideo(QString path, QString chain, std::shared_ptr<JobStop> stop = {});
QCoro::Task<QString> filterPhoto(QString path, QString chain, std::shared_ptr<JobStop> stop = {});
QCoro::Task<QString> filterStill(QString path, QString chain, std::shared_ptr<JobStop> stop = {});
QCoro::Task<QString> filterSample(QString path, bool isVideo, std::shared_ptr<JobStop> stop = {});
// Every frame of `video` as numbered pictures in `folder`, in order; an
// empty list when they cannot be made, and nothing of a failed run left
// behind. Fails only when the disk is full, with the disk-full sentence.
QCoro::Task<QStringList> videoStills(QString video, QString folder);
// A JPEG of the video's last frame in the "camera_frames" cache; callers
// read it and never delete it.
QCoro::Task<std::optional<QString>> videoLastFrame(QString path);

// Sound.
// Below this rate a file is no sound anyone records: it is refused.
constexpr int kLowestSoundRate = 8000;
inline const QString kSoundRefused = QStringLiteral("This sound cannot be opened.");
// Whether the file's first sound stream has a rate below kLowestSoundRate;
// false when it cannot be probed (the conversion then says what is wrong).
QCoro::Task<bool> soundRateTooLow(QString path);
// A 16-bit PCM WAV at 44 100 Hz with the file's own channels, written to
// `out`, else to a new file in the temporary folder; answers its path. A
// page's `stop` ends the sound jobs when it closes.
QCoro::Task<QString> audioPreviewWav(QString path, std::optional<QString> out = std::nullopt,
                                     std::shared_ptr<JobStop> stop = {});
QCoro::Task<void> runAudioGraph(QStringList inputs, QString graph, QString out, std::shared_ptr<JobStop> stop = {});
struct EditAudioOptions {
  bool keepPitch = true;
  double semitones = 0;
  double speed = 1;
  double volume = 1;
};
QCoro::Task<QString> editAudio(QString path, Duration end, Duration start, EditAudioOptions options = {},
                               std::shared_ptr<JobStop> stop = {});

// Caption burning.
// The text of a marker file the caption work left (its first 256 bytes,
// trimmed); nothing when there is none.
std::optional<QString> rememberedText(const QString& path);
using CaptionProgress = std::function<void(double fraction, QString label)>;
using CaptionPictureMaker = std::function<QCoro::Task<QByteArray>(QString text)>;
struct BurnCaptionsOptions {
  Duration from{0};
  CaptionProgress onProgress;
  std::optional<Duration> to;
  std::int64_t minuteMs = kCaptionMinuteMs;
};
// The given path itself when no word falls into the range.
QCoro::Task<QString> burnCaptions(QString path, std::vector<TimedWords> words, BurnCaptionsOptions options = {});
// Encodes minute by minute in a work folder named by the video and its
// captions; finished minutes survive a failure and are not made again.
QCoro::Task<QString> captionVideo(QString path, std::vector<CaptionCue> cues, CaptionProgress onProgress,
                                  CaptionPictureMaker makePicture, int top, std::int64_t minuteMs = kCaptionMinuteMs);

}  // namespace kelvo
