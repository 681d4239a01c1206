// The FFmpeg argument lists of the media service, each built by a pure
// function so it can be read and compared whole. Times are seconds with
// three decimals from whole milliseconds.
#pragma once

#include "services/ffmpeg_text.h"
#include "services/media_info.h"

#include <QString>
#include <QStringList>

#include <optional>
#include <utility>
#include <vector>

namespace kelvo {

using EncoderSets = std::vector<QStringList>;

namespace ffmpeg_internal {
// The video encoder sets tried in order where video must be re-encoded:
// MPEG-4 part 2 at quality scale 2, the stream tagged with the colours its
// pictures are made in (encoderPictures). A new list on every call.
EncoderSets videoEncoders();
}  // namespace ffmpeg_internal

// The last filter before the video encoder: 4:2:0 YUV of the BT.601 matrix
// at limited range, converted from whatever matrix the source is tagged
// with, so that the stream's tags say what its pictures hold.
QString encoderPictures();

// Joining.
QStringList joinCopyArguments(const QString& joinList, const QString& out);
// Every later input scaled to the first one's size, then concatenated.
QString joinFilter(int inputs, bool withSound);
QStringList joinEncodeArguments(const QStringList& inputs, bool withSound, const QStringList& encoder,
                                const QString& out);

// Reading a video through: every picture and sound decoded to nothing,
// FFmpeg ending with an error at the first that does not decode.
QStringList decodeAllArguments(const QString& path);
// The video's whole packets copied: those a cut-off write left only part
// of are dropped.
QStringList wholePacketsArguments(const QString& path, const QString& out);

// How a job writes into an MP4 a picture and a sound it would copy: as
// they are where `copy` says the container holds them, else the picture
// encoded with the first of the video encoder sets and the sound as AAC.
QStringList copiedVideoArguments(bool copy);
QStringList copiedSoundArguments(bool copy);

// Trimming and rendering.
QStringList trimArguments(const QString& path, Duration start, Duration end, bool mute, const QString& out,
                          const StreamCopy& copy = {});

struct RenderChoice {
  std::optional<QString> picture;  // the overlay picture's path
  std::optional<QString> song;
  double songVolume = 1;
  bool mix = false;     // the song under the video's own sound
  bool mute = false;
  QStringList encoder;  // with a picture
  StreamCopy copy;      // what the video's own streams may be copied of
};
QStringList renderFilters(const RenderChoice& choice);
QStringList renderArguments(const QString& path, Duration start, Duration end, const RenderChoice& choice,
                            const QString& out);

// Filters, samples, stills and last frames.
QStringList filterVideoArguments(const QString& path, const QString& chain, const QStringList& encoder,
                                 const QString& out, const StreamCopy& copy = {});
// `quality` is "2" for a photo and "3" for a still.
QStringList filterPictureArguments(const QString& path, const QString& chain, const QString& quality,
                                   const QString& out);
// A sample picture of a photo (`still`) or of a video, at 1 s or its start.
QStringList filterSampleArguments(const QString& path, bool still, bool fromOneSecond, const QString& out);
QStringList videoStillsArguments(const QString& video, const QString& folder);
QStringList lastFrameArguments(const QString& path, bool lastSecondOnly, const QString& out);

// Sound.
// How every job that writes a WAV writes it: 16-bit PCM, as RF64 once it
// passes 4 GiB (a RIFF header cannot count that far).
QStringList wavOutputOptions();
QStringList audioPreviewArguments(const QString& path, const QString& out);
QStringList audioGraphArguments(const QStringList& inputs, const QString& graph, const QString& out);
// The 16 kHz mono WAV the speech recogniser reads: of the whole of `path`,
// or of `piece` (its start and its length).
QStringList speechWavArguments(const QString& path, std::optional<std::pair<Duration, Duration>> piece,
                               const QString& out);
// "atempo" steps, each within 0.5 to 2, that multiply the speed by x.
QStringList tempoFilters(double x);
// Filters that play at `speed` with the pitch moved by `factor`, for a
// sound of `rate` hertz.
QStringList speedFilters(int rate, double speed, double factor);
// Whether `speedFilters` needs the sound's sample rate.
bool speedFiltersNeedRate(double factor);
// The whole "-af" chain of an edit; `rate` is read only when needed.
QStringList editAudioFilters(double volume, double speed, double factor, int rate);
bool editAudioNeedsSpeedFilters(double speed, double factor);
QStringList editAudioArguments(const QString& path, Duration start, Duration end, const QStringList& filters,
                               const QString& out);

// Caption burning: one minute of picture, and the final join.
QStringList captionPartArguments(const QString& video, Duration start, Duration length,
                                 const std::optional<QString>& captionList, int top, const QStringList& encoder,
                                 const QString& out);
// The video's sound is copied as `copy` allows; the parts' pictures always are.
QStringList captionJoinArguments(const QString& partsList, const QString& video, const QString& out,
                                 const StreamCopy& copy = {});

}  // namespace kelvo
