/*
 * Reads facts out of FFprobe's parsed JSON: length, end time, shown size, sound rate, rotation and
 * what an MP4 can take as it is. The functions share no state, and putStatedLength alone changes
 * the JSON it is given. Shapes are checked before values are read, so a partial answer ends in
 * nothing, false or a default. Lengths and rates pass through propertyText, which makes quoted and
 * bare numbers parse alike.
 */
#include "services/media_info.h"

#include "micro_time.h"

#include "kelvo/ffmpeg_runner/rotation_tag.h"

#include <QStringList>

#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace kelvo {
namespace {

// A property written as text: strings as they are, numbers as JSON writes
// them, anything else (or nothing) as the empty text.
QString propertyText(const Json& object, const char* key) {
  if (!object.is_object()) return {};
  const auto found = object.find(key);
  if (found == object.end() || found->is_null()) return {};
  if (found->is_string()) return QString::fromStdString(found->get<std::string>());
  return QString::fromStdString(found->dump());
}

// The pointer refers into info, which must outlive it and stay unchanged while it is used.
const Json* firstStream(const Json& info, const char* codecType) {
  if (!info.is_object()) return nullptr;
  const auto streams = info.find("streams");
  if (streams == info.end() || !streams->is_array()) return nullptr;
  for (const Json& stream : *streams)
    if (jsonString(stream, "codec_type") == QString::fromLatin1(codecType)) return &stream;
  return nullptr;
}

}  // namespace

// Zero and negative lengths pass here, unlike in secondsOf; text that is no number, such as "N/A",
// gives nothing.
std::optional<Duration> lengthOfInfo(const Json& info) {
  const Json format = info.is_object() && info.contains("format") ? info["format"] : Json();
  bool ok = false;
  const double seconds = propertyText(format, "duration").toDouble(&ok);
  if (!ok || !std::isfinite(seconds) || std::abs(seconds) * 1000.0 >= double(kLongestMillis)) return std::nullopt;
  // Rounds to the nearest millisecond, then scales to microseconds: "12.3456" becomes 12346 ms,
  // held as 12,346,000.
  return Duration(std::llround(seconds * 1000.0) * 1000);
}

std::optional<Duration> endOfInfo(const Json& info) {
  const std::optional<Duration> length = lengthOfInfo(info);
  if (!length) return std::nullopt;
  const Json format = info.is_object() && info.contains("format") ? info["format"] : Json();
  bool ok = false;
  const double start = propertyText(format, "start_time").toDouble(&ok);
  // Without a usable start above zero the end is the plain length; 10 s that start at 1.4 s end at
  // 11.4 s.
  if (!ok || !std::isfinite(start) || start <= 0 || start * 1000.0 >= double(kLongestMillis)) return length;
  return *length + Duration(std::llround(start * 1000.0) * 1000);
}

namespace {

// Seconds written as text, when they are a length: finite, above 0 and
// within what a count of milliseconds holds.
std::optional<double> secondsOf(const QString& text) {
  bool ok = false;
  const double seconds = text.toDouble(&ok);
  if (!ok || !std::isfinite(seconds) || seconds <= 0 || seconds * 1000.0 >= double(kLongestMillis)) return std::nullopt;
  return seconds;
}

}  // namespace

// A usable length in the format settles this as false. Otherwise at least one stream must state
// its codec type, so an answer without such streams does not count as media lacking a length.
bool statesNoLength(const Json& info) {
  if (!info.is_object()) return false;
  const Json format = info.contains("format") ? info["format"] : Json();
  if (secondsOf(propertyText(format, "duration"))) return false;
  // A picture (read by "image2" or one of the "..._pipe" readers) has no
  // length to measure.
  const QString reader = propertyText(format, "format_name");
  if (reader == QLatin1String("image2") || reader.endsWith(QLatin1String("_pipe"))) return false;
  const auto streams = info.find("streams");
  if (streams == info.end() || !streams->is_array()) return false;
  return std::any_of(streams->begin(), streams->end(),
                     [](const Json& stream) { return jsonString(stream, "codec_type").has_value(); });
}

// Streams without a usable length are passed over: 9.8, "N/A" and 10.02 give 10.02.
std::optional<double> streamsLengthSeconds(const Json& info) {
  if (!info.is_object()) return std::nullopt;
  const auto streams = info.find("streams");
  if (streams == info.end() || !streams->is_array()) return std::nullopt;
  std::optional<double> longest;
  for (const Json& stream : *streams)
    if (const std::optional<double> seconds = secondsOf(propertyText(stream, "duration")))
      longest = std::max(longest.value_or(0.0), *seconds);
  return longest;
}

// The length goes in as text with six decimals, 12.5 as "12.500000", which lengthOfInfo reads back
// through propertyText. A format that is missing or no object is replaced first.
void putStatedLength(Json& info, double seconds) {
  if (!info.is_object()) return;
  if (!info.contains("format") || !info["format"].is_object()) info["format"] = Json::object();
  info["format"]["duration"] = QString::number(seconds, 'f', 6).toStdString();
}

std::optional<std::pair<int, int>> displaySizeOfInfo(const Json& info) {
  const Json* stream = firstStream(info, "video");
  if (stream == nullptr) return std::nullopt;
  const auto width = jsonInteger(*stream, "width");
  const auto height = jsonInteger(*stream, "height");
  if (!width || !height) return std::nullopt;
  // A quarter turn swaps the sides: 90 % 180 is 90, so 1920 by 1080 becomes 1080 by 1920, while
  // 180 leaves 0 and keeps them.
  if (ffmpeg_internal::rotationOf(stream) % 180 != 0) return std::pair{int(*height), int(*width)};
  return std::pair{int(*width), int(*height)};
}

std::optional<int> sampleRateOfInfo(const Json& info) {
  const Json* stream = firstStream(info, "audio");
  if (stream == nullptr) return std::nullopt;
  bool ok = false;
  const int rate = propertyText(*stream, "sample_rate").toInt(&ok);
  if (!ok) return std::nullopt;
  return rate;
}

std::optional<bool> hasAudioOfInfo(const Json& info) { return firstStream(info, "audio") != nullptr; }

bool mp4HoldsCodec(const QString& codecName) {
  // Vorbis is left out although FFmpeg writes it under a private tag: the
  // players that read MP4 files do not play it from there.
  static const QStringList kHeld = {
      QStringLiteral("h264"),       QStringLiteral("hevc"),       QStringLiteral("mpeg4"), QStringLiteral("av1"),
      QStringLiteral("vp9"),        QStringLiteral("mpeg1video"), QStringLiteral("mpeg2video"),
      QStringLiteral("mjpeg"),      QStringLiteral("aac"),        QStringLiteral("mp3"),   QStringLiteral("mp2"),
      QStringLiteral("ac3"),        QStringLiteral("eac3"),       QStringLiteral("opus"),  QStringLiteral("alac")};
  return kHeld.contains(codecName);
}

// The first video stream alone decides about the picture, but a single audio stream outside the
// list clears the sound flag for the whole file. A missing codec name reads as empty text and
// counts as not held.
StreamCopy mp4CopyOfInfo(const Json& info) {
  StreamCopy copy;
  if (const Json* video = firstStream(info, "video"))
    copy.video = mp4HoldsCodec(propertyText(*video, "codec_name"));
  if (!info.is_object()) return copy;
  const auto streams = info.find("streams");
  if (streams == info.end() || !streams->is_array()) return copy;
  for (const Json& stream : *streams)
    if (jsonString(stream, "codec_type") == QStringLiteral("audio") &&
        !mp4HoldsCodec(propertyText(stream, "codec_name")))
      copy.sound = false;
  return copy;
}

namespace ffmpeg_internal {

// A rotate tag that is a whole number wins, even 0; side data is read only without one. The sign
// is dropped, so -90 and 90 give the same answer, which is enough to tell whether the sides swap.
int rotationOf(const Json* properties) {
  if (properties == nullptr || !properties->is_object()) return 0;
  if (const auto tags = properties->find("tags"); tags != properties->end() && tags->is_object()) {
    bool ok = false;
    const int rotate = propertyText(*tags, "rotate").toInt(&ok);
    if (ok) return quarterTurnDegrees(std::abs(rotate));
  }
  if (const auto list = properties->find("side_data_list"); list != properties->end() && list->is_array()) {
    for (const Json& entry : *list) {
      const auto rotation = jsonNumber(entry, "rotation");
      if (rotation) return quarterTurnDegrees(std::abs(*rotation));
    }
  }
  return 0;
}

}  // namespace ffmpeg_internal
}  // namespace kelvo
