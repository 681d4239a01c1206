/*
 * Builds the argument lists for FFmpeg runs; nothing is started here. Order carries meaning:
 * options before an "-i" belong to that input, those after the last input belong to the output,
 * and the output comes last. Inputs are numbered from 0 in the order they are added, and the
 * filter graphs and "-map" entries rely on those numbers. Lists that write a file begin with "-y",
 * so an existing output is replaced without a question. Small helpers hold the shared choices of
 * encoder, copying and pixel format, so that the jobs agree on them.
 */
#include "services/ffmpeg_arguments.h"

#include "services/ffmpeg_inputs.h"

#include <cmath>

namespace kelvo {
namespace {

QString s(const char* text) { return QString::fromLatin1(text); }

// Moves the MP4's index to the front once the file is written, so that playback can begin before
// the whole file has been read.
const QStringList kFaststart = {s("-movflags"), s("+faststart")};

}  // namespace

namespace ffmpeg_internal {
EncoderSets videoEncoders() {
  // The matrix and range tags must match what encoderPictures converts to; changing one without
  // the other makes players show wrong colours. Callers take front() of this list, so it must not
  // be empty.
  return {{s("-c:v"), s("mpeg4"), s("-q:v"), s("2"), s("-colorspace"), s("smpte170m"), s("-color_primaries"),
           s("bt709"), s("-color_trc"), s("bt709"), s("-color_range"), s("tv")}};
}
}  // namespace ffmpeg_internal

QString encoderPictures() { return s("scale=out_color_matrix=bt601:out_range=tv,format=yuv420p"); }

QStringList joinCopyArguments(const QString& joinList, const QString& out) {
  // "-safe 0" lets the list name absolute paths, which the concat reader otherwise refuses. Since
  // nothing is encoded, the files must already have matching streams.
  return QStringList{s("-y"), s("-f"), s("concat"), s("-safe"), s("0"), s("-i"), joinList, s("-c"), s("copy")} +
         kFaststart + QStringList{out};
}

QString joinFilter(int inputs, bool withSound) {
  // Every later input is scaled to the size of the first; all are given
  // square pixels, since concat takes only inputs of one shape.
  QString filter;
  // scale2ref also passes its reference through, and a label made inside a graph can be read only
  // once, so the first video is handed on from step to step. With three inputs, 0:v scales input 1
  // and leaves as r1, r1 scales input 2 and leaves as r2, and r2 becomes v0. With one input the
  // loop is skipped and 0:v becomes v0 directly.
  QString reference = s("0:v");
  for (int j = 1; j < inputs; ++j) {
    filter += QStringLiteral("[%1:v][%2]scale2ref[s%1][r%1];[s%1]setsar=1[v%1];").arg(j).arg(reference);
    reference = QStringLiteral("r%1").arg(j);
  }
  filter += QStringLiteral("[%1]setsar=1[v0];").arg(reference);
  // concat takes its inputs segment by segment, picture before sound: [v0][0:a][v1][1:a]. With
  // sound, every input must have a sound stream, or its label matches nothing and the run fails.
  for (int i = 0; i < inputs; ++i) {
    filter += QStringLiteral("[v%1]").arg(i);
    if (withSound) filter += QStringLiteral("[%1:a]").arg(i);
  }
  filter += QStringLiteral("concat=n=%1").arg(inputs);
  // With sound concat has two outputs: the picture is converted on its own.
  filter += withSound ? s(":v=1:a=1[joined][a];[joined]") + encoderPictures() + s("[v]")
                      : s(":v=1:a=0,") + encoderPictures() + s("[v]");
  return filter;
}

QStringList joinEncodeArguments(const QStringList& inputs, bool withSound, const QStringList& encoder,
                                const QString& out) {
  QStringList arguments{s("-y")};
  for (const QString& input : inputs) arguments << s("-i") << input;
  // The number of inputs given to the graph must equal the number of "-i" entries above, as the
  // graph addresses them by position.
  arguments << s("-filter_complex") << joinFilter(int(inputs.size()), withSound) << s("-map") << s("[v]");
  if (withSound) arguments << s("-map") << s("[a]") << s("-c:a") << s("aac") << s("-b:a") << s("192k");
  return arguments + encoder + kFaststart + QStringList{out};
}

// "-xerror" makes a decoding error end the run as a failure, and "-v error" keeps ordinary
// messages out of the log. The question mark in "0:a?" lets a video without sound pass.
QStringList decodeAllArguments(const QString& path) {
  // Pictures pass with their own times: a camera's times are uneven, and
  // evening them out could fail the read where nothing failed to decode.
  return {s("-v"),       s("error"),  s("-xerror"),      s("-i"),   path,      s("-map"), s("0:v:0"),
          s("-map"),     s("0:a?"),   s("-fps_mode"),    s("passthrough"),    s("-enc_time_base"),
          s("-1"),       s("-f"),     s("null"),         s("-")};
}

QStringList wholePacketsArguments(const QString& path, const QString& out) {
  return QStringList{s("-y"),    s("-fflags"), s("+discardcorrupt"), s("-i"),    path,          s("-map"), s("0:v:0"),
                     s("-map"),  s("0:a?"),    s("-c"),              s("copy"),  s("-map_metadata"), s("0")} +
         kFaststart + QStringList{out};
}

QStringList copiedVideoArguments(bool copy) {
  if (copy) return {s("-c:v"), s("copy")};
  // The "-vf" form fits only a picture mapped straight from an input. FFmpeg refuses it for a
  // stream that comes out of "-filter_complex", which is why renderArguments uses the choice's
  // encoder when there is an overlay.
  return QStringList{s("-vf"), encoderPictures()} + ffmpeg_internal::videoEncoders().front();
}

QStringList copiedSoundArguments(bool copy) {
  if (copy) return {s("-c:a"), s("copy")};
  return {s("-c:a"), s("aac"), s("-b:a"), s("192k")};
}

QStringList trimArguments(const QString& path, Duration start, Duration end, bool mute, const QString& out,
                          const StreamCopy& copy) {
  // "-ss" and "-to" stand before "-i", so both are positions in the source: 2 s and 5 s give a
  // clip of 3 s. A copied picture can start only at a key frame, so the cut is less exact than
  // with encoding.
  QStringList arguments{s("-y"), s("-ss"), secondsText(start), s("-to"), secondsText(end),
                        s("-i"), path,     s("-map"),          s("0:v:0")};
  if (!mute) arguments << s("-map") << s("0:a?");
  // When muted no sound is mapped, so whether the sound could be copied does not matter. Otherwise
  // picture and sound are decided separately, and one may be copied while the other is encoded.
  if (copy.video && (copy.sound || mute)) {
    arguments << s("-c") << s("copy");
  } else {
    arguments << copiedVideoArguments(copy.video);
    if (!mute) arguments << copiedSoundArguments(copy.sound);
  }
  return arguments + QStringList{s("-map_metadata"), s("0")} + kFaststart + QStringList{out};
}

QStringList renderFilters(const RenderChoice& choice) {
  QStringList filters;
  // The still is input 1 and the video input 0. scale2ref fits the still to the video's size and
  // hands the video on as the base of the overlay.
  if (choice.picture) filters << s("[1:v][0:v]scale2ref[ov][base]") << s("[base][ov]overlay=0:0,") + encoderPictures() + s("[v]");
  if (choice.song) {
    // The song's input number depends on whether a picture was added before it, so this must
    // follow the order of the inputs in renderArguments.
    const int t = choice.picture ? 2 : 1;
    const QString volume = QStringLiteral("[%1:a]volume=%2").arg(t).arg(twoDecimals(choice.songVolume));
    if (choice.mix) {
      // "duration=first" ends the mix with the video's own sound, so a longer song is cut off
      // there. Mixing needs a video that has sound, as [0:a] is not optional here.
      filters << volume + s("[s]") << s("[0:a][s]amix=inputs=2:duration=first:dropout_transition=0[a]");
    } else {
      filters << volume + s("[a]");
    }
  }
  return filters;
}

QStringList renderArguments(const QString& path, Duration start, Duration end, const RenderChoice& choice,
                            const QString& out) {
  QStringList arguments{s("-y"), s("-ss"), secondsText(start), s("-to"), secondsText(end), s("-i"), path};
  // "-loop 1" repeats the still without end, so that it covers the whole clip; the output's "-t"
  // below is what stops it.
  if (choice.picture) arguments << stillInputOptions() << s("-loop") << s("1") << s("-i") << *choice.picture;
  if (choice.song) arguments << s("-i") << *choice.song;
  const QStringList filters = renderFilters(choice);
  if (!filters.isEmpty()) arguments << s("-filter_complex") << filters.join(QLatin1Char(';'));
  arguments << s("-map") << (choice.picture ? s("[v]") : s("0:v:0"));
  if (choice.song) {
    // A song takes the place of the mapped source sound even when `mute` is set; the source is
    // then heard only if the graph mixes it in.
    arguments << s("-map") << s("[a]");
  } else if (!choice.mute) {
    arguments << s("-map") << s("0:a?");
  }
  if (choice.picture) {
    arguments << choice.encoder;
  } else {
    arguments << copiedVideoArguments(choice.copy.video);
  }
  // A song is mixed, and so encoded, whatever the video's sound is.
  arguments << copiedSoundArguments(!choice.song && choice.copy.sound);
  // Bounds the output, since a looped still or a song may run longer than the clip. For 2 s to 5 s
  // this is 3.000.
  arguments << s("-t") << secondsText(end - start) << s("-map_metadata") << s("0");
  return arguments + kFaststart + QStringList{out};
}

QStringList filterVideoArguments(const QString& path, const QString& chain, const QStringList& encoder,
                                 const QString& out, const StreamCopy& copy) {
  // The caller's chain comes first and the conversion last, so the encoder gets the format its
  // tags describe whatever the chain puts out. A filtered picture cannot be copied, so only
  // `copy.sound` is looked at.
  QStringList arguments{s("-y"),    s("-i"),    path,     s("-vf"), chain + s(",") + encoderPictures(),
                        s("-map"), s("0:v:0"), s("-map"), s("0:a?")};
  return arguments + encoder + copiedSoundArguments(copy.sound) + QStringList{s("-map_metadata"), s("0")} +
         kFaststart + QStringList{out};
}

QStringList filterPictureArguments(const QString& path, const QString& chain, const QString& quality,
                                   const QString& out) {
  return QStringList{s("-y")} + stillInputOptions() +
         QStringList{s("-i"), path, s("-vf"), chain, s("-frames:v"), s("1"), s("-q:v"), quality, out};
}

QStringList filterSampleArguments(const QString& path, bool still, bool fromOneSecond, const QString& out) {
  QStringList arguments{s("-y")};
  if (still) arguments << stillInputOptions();
  if (fromOneSecond) arguments << s("-ss") << s("1");
  // "-2" derives the height from the picture's proportions and keeps it even.
  return arguments + QStringList{s("-i"), path, s("-frames:v"), s("1"), s("-vf"), s("scale=480:-2"),
                                 s("-q:v"), s("3"), out};
}

QStringList videoStillsArguments(const QString& video, const QString& folder) {
  // The pictures keep the video's own time base: at FFmpeg's default of one
  // over a guessed frame rate, frames of a variable-rate video that lie
  // closer together than that collide and the whole run fails.
  return {s("-y"),   s("-i"),  video,  s("-an"), s("-vsync"), s("0"), s("-enc_time_base"), s("-1"),
          s("-q:v"), s("2"),   folder + s("/frame_%04d.jpg")};
}

QStringList lastFrameArguments(const QString& path, bool lastSecondOnly, const QString& out) {
  QStringList arguments{s("-y")};
  // Seeks to one second before the end, so that a long clip need not be decoded whole. "-update 1"
  // writes each decoded picture over the one before, and what remains at the end is the last
  // frame. As for the height, a 1.85:1 clip gives 720 / 1.85 = 389.2, which becomes 390.
  if (lastSecondOnly) arguments << s("-sseof") << s("-1");
  // 720 wide in the clip's display shape (its pixel shape applied), an even
  // height, with square pixels.
  return arguments + QStringList{s("-i"), path, s("-an"), s("-vf"), s("scale=720:round(720/dar/2)*2,setsar=1"),
                                 s("-q:v"), s("3"), s("-update"), s("1"), out};
}

QStringList wavOutputOptions() {
  // RF64 only where the sound outgrows a RIFF header's 32-bit sizes: the
  // muxer keeps room for its "ds64" chunk and fills it in at the end.
  return {s("-c:a"), s("pcm_s16le"), s("-rf64"), s("auto")};
}

QStringList audioPreviewArguments(const QString& path, const QString& out) {
  return QStringList{s("-y"), s("-i"), path, s("-vn")} + wavOutputOptions() + QStringList{s("-ar"), s("44100"), out};
}

// The graph must name its result [out] and number its inputs in the order of `inputs`.
QStringList audioGraphArguments(const QStringList& inputs, const QString& graph, const QString& out) {
  QStringList arguments{s("-y")};
  for (const QString& input : inputs) arguments << s("-i") << input;
  return arguments + QStringList{s("-filter_complex"), graph, s("-map"), s("[out]")} + wavOutputOptions() +
         QStringList{s("-ar"), s("44100"), out};
}

QStringList speechWavArguments(const QString& path, std::optional<std::pair<Duration, Duration>> piece,
                               const QString& out) {
  QStringList arguments{s("-y")};
  // Here the second value is a length, not an end as in trimArguments: a piece of 60 s and 30 s
  // reads from 60 s to 90 s.
  if (piece) arguments << s("-ss") << secondsText(piece->first) << s("-t") << secondsText(piece->second);
  return arguments + QStringList{s("-i"), path, s("-vn"), s("-ar"), s("16000"), s("-ac"), s("1")} +
         wavOutputOptions() + QStringList{out};
}

namespace {
constexpr double kNearOne = 0.0005;
bool nearOne(double x) { return std::abs(x - 1.0) < kNearOne; }
}  // namespace

// Splits the change into factors that multiply to x: 5 gives 2.0, 2.0 and 1.2500, while 0.2 gives
// 0.5, 0.5 and 0.8000. x must be above zero, as doubling zero never reaches 0.5 and the second
// loop would not end.
QStringList tempoFilters(double x) {
  if (nearOne(x)) return {};
  QStringList filters;
  while (x > 2) {
    filters << s("atempo=2.0");
    x /= 2;
  }
  while (x < 0.5) {
    filters << s("atempo=0.5");
    x *= 2;
  }
  filters << s("atempo=") + QString::number(x, 'f', 4);
  return filters;
}

bool speedFiltersNeedRate(double factor) { return !nearOne(factor); }

QStringList speedFilters(int rate, double speed, double factor) {
  // asetrate plays the same samples faster or slower, which moves pitch and speed together by
  // `factor`. aresample returns to the original rate, and the tempo steps make up the difference
  // in speed. At 44100 Hz with speed 1 and factor 1.5 this gives asetrate=66150, aresample=44100
  // and atempo=0.6667.
  if (!speedFiltersNeedRate(factor)) return tempoFilters(speed);
  return QStringList{QStringLiteral("asetrate=%1").arg(std::llround(rate * factor)),
                     QStringLiteral("aresample=%1").arg(rate)} +
         tempoFilters(speed / factor);
}

bool editAudioNeedsSpeedFilters(double speed, double factor) { return speed != 1.0 || factor != 1.0; }

QStringList editAudioFilters(double volume, double speed, double factor, int rate) {
  QStringList filters;
  if (volume != 1.0) filters << s("volume=") + twoDecimals(volume);
  if (editAudioNeedsSpeedFilters(speed, factor)) filters << speedFilters(rate, speed, factor);
  return filters;
}

QStringList editAudioArguments(const QString& path, Duration start, Duration end, const QStringList& filters,
                               const QString& out) {
  QStringList arguments{s("-y"), s("-ss"), secondsText(start), s("-to"), secondsText(end), s("-i"), path, s("-vn")};
  // An edit that changes nothing leaves the list empty, and then "-af" is left out altogether.
  if (!filters.isEmpty()) arguments << s("-af") << filters.join(QLatin1Char(','));
  return arguments + QStringList{s("-c:a"), s("aac"), s("-b:a"), s("128k")} + kFaststart + QStringList{out};
}

QStringList captionPartArguments(const QString& video, Duration start, Duration length,
                                 const std::optional<QString>& captionList, int top, const QStringList& encoder,
                                 const QString& out) {
  // The first "-t" limits how much of the video is read, the one at the end how long the part
  // becomes, however long the caption list runs. The part has no sound, as captionJoinArguments
  // takes that from the original video.
  QStringList arguments{s("-y"), s("-ss"), secondsText(start), s("-t"), secondsText(length), s("-i"), video};
  if (captionList) arguments << s("-f") << s("concat") << s("-safe") << s("0") << s("-i") << *captionList;
  // "format=rgba" keeps the strip's transparency, and "eof_action=pass" lets the video through
  // unchanged once the list has ended. Without captions the picture still goes through the same
  // conversion and encoder, so that all parts can be joined by copying.
  arguments << s("-filter_complex")
            << (captionList ? QStringLiteral("[1:v]format=rgba[c];[0:v][c]overlay=0:%1:eof_action=pass,%2[out]")
                                  .arg(top)
                                  .arg(encoderPictures())
                            : s("[0:v]") + encoderPictures() + s("[out]"));
  arguments << s("-map") << s("[out]") << s("-an");
  return arguments + encoder + QStringList{s("-t"), secondsText(length), out};
}

QStringList captionJoinArguments(const QString& partsList, const QString& video, const QString& out,
                                 const StreamCopy& copy) {
  // Input 0 is the list of silent parts and gives the picture; input 1 is the original video and
  // gives the sound, if it has any, and the metadata.
  QStringList arguments{s("-y"), s("-f"),  s("concat"), s("-safe"), s("0"), s("-i"), partsList,
                        s("-i"), video,    s("-map"),   s("0:v"),   s("-map"), s("1:a?")};
  if (copy.sound) arguments << s("-c") << s("copy");
  else arguments << copiedVideoArguments(true) << copiedSoundArguments(false);
  return arguments + QStringList{s("-map_metadata"), s("1")} + kFaststart + QStringList{out};
}

}  // namespace kelvo
