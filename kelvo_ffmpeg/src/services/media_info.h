// Facts read from FFprobe's JSON media information (a "format" object and
// a list of "streams"). Each answers nothing when the fact is not there.
#pragma once

#include "json_files.h"
#include "services/ffmpeg_text.h"

#include <optional>
#include <utility>

namespace kelvo {

// The format's "duration" (seconds, written as text) to the nearest
// millisecond.
std::optional<Duration> lengthOfInfo(const Json& info);

// Where the format ends on the output's clock: `lengthOfInfo` plus its
// "start_time" when that is later than 0.
std::optional<Duration> endOfInfo(const Json& info);

// Whether FFprobe's answer names a stream but no length of the whole file
// (a recording written live, such as a browser's WebM, states none); a
// picture's answer never asks for one.
bool statesNoLength(const Json& info);

// The longest "duration" that the streams state of themselves, in seconds;
// nothing when none states one above 0.
std::optional<double> streamsLengthSeconds(const Json& info);

// Writes a measured length into the format's "duration", as FFprobe
// would have stated it.
void putStatedLength(Json& info, double seconds);

// The first video stream's size as shown: width and height swapped when the
// stream is turned by 90 or 270 degrees.
std::optional<std::pair<int, int>> displaySizeOfInfo(const Json& info);

// The first audio stream's "sample_rate" in hertz.
std::optional<int> sampleRateOfInfo(const Json& info);

// Whether the file has a sound stream (nothing answers false).
std::optional<bool> hasAudioOfInfo(const Json& info);

// Which streams of a file a job may copy as they are into an MP4: those
// whose codec the container holds. The others are encoded again.
struct StreamCopy {
  bool video = true;  // the first picture stream
  bool sound = true;  // every sound stream
  friend bool operator==(const StreamCopy&, const StreamCopy&) = default;
};

// Whether an MP4 holds a stream of the codec FFprobe names ("h264",
// "vp9", "aac", "opus"...) as it is: the codecs the MP4 family registers
// and FFmpeg writes into it. VP8, Theora, Vorbis, FLAC, PCM and any codec
// not known here are not held.
bool mp4HoldsCodec(const QString& codecName);

// From the "codec_name" of the first video stream and of every audio
// stream; a file without such a stream copies it (there is nothing to
// encode).
StreamCopy mp4CopyOfInfo(const Json& info);

namespace ffmpeg_internal {
// A stream's turn in degrees, without its sign and rounded to a quarter
// turn (0, 90, 180, 270): the "rotate" tag when it reads as an integer, else
// the first side data entry with a numeric "rotation", else 0. `properties`
// may be null.
int rotationOf(const Json* properties);
}  // namespace ffmpeg_internal

}  // namespace kelvo
