// The simple video editor's choices as plain values: the trim range, the
// sound, the shape (mirror, quarter turns, crop), the song, the text
// overlays and the spoken captions, with the rules derived from them (the
// FFmpeg shape chain, whether anything changed, whether the video must be
// rendered again) and the "video_edit" draft's JSON form.
#pragma once

#include "enum_names.h"
#include "dialogs/text_entry_sheet.h"
#include "json_files.h"
#include "services/timed_words.h"

#include <QString>

#include <cstdint>
#include <optional>
#include <vector>

namespace kelvo {

enum class Mirror { none, selfie, vertical };
inline constexpr EnumNames<Mirror, 3> kMirrorNames{
    {{{Mirror::none, "none"}, {Mirror::selfie, "selfie"}, {Mirror::vertical, "vertical"}}}};

// A part of the turned picture in fractions 0..1.
struct CropRect {
  double left = 0, top = 0, right = 1, bottom = 1;
  double width() const { return right - left; }
  double height() const { return bottom - top; }
  friend bool operator==(const CropRect&, const CropRect&) = default;
};

// Trim start and end in milliseconds (they may have a fraction).
struct TrimRange {
  double start = 0, end = 0;
  friend bool operator==(const TrimRange&, const TrimRange&) = default;
};

// One text overlay: its text choice and where its centre lies, in
// fractions across and down the picture.
struct Caption {
  TextChoice choice;
  double x = 0.5, y = 0.3;
  friend bool operator==(const Caption&, const Caption&) = default;
};

struct VideoEdit {
  std::optional<TrimRange> trim;  // absent until the video is open
  bool mute = false;
  Mirror mirror = Mirror::none;
  int turns = 0;  // clockwise quarter turns, 0..3
  std::optional<CropRect> crop;
  std::optional<QString> song;
  QString songName;
  bool keepSound = true;
  double songVolume = 1.0;
  std::vector<Caption> texts;
  std::optional<std::vector<TimedWords>> spoken;
  friend bool operator==(const VideoEdit&, const VideoEdit&) = default;
};

// "hflip"/"vflip", then the turn, then the crop of the turned picture
// (even sizes), joined by ","; empty without any of them.
QString shapeChain(Mirror mirror, int turns, const std::optional<CropRect>& crop);
inline QString shapeChain(const VideoEdit& edit) { return shapeChain(edit.mirror, edit.turns, edit.crop); }

// Whether "Done" has anything to make, for a video of `lengthMs`.
bool editChanged(const VideoEdit& edit, std::int64_t lengthMs);
// Whether the render step is needed (trim, mute, song or texts).
bool editRemade(const VideoEdit& edit, std::int64_t lengthMs);

// A trim drag's proposal: nothing when it leaves less than 500 ms between
// the thumbs; else the new range and where the player goes (the new end
// when the start is still `builtStart`, the new start otherwise), to the
// nearest whole millisecond.
inline constexpr double kMinTrimMs = 500;
struct TrimMove {
  TrimRange range;
  std::int64_t seekMs = 0;
};
std::optional<TrimMove> moveTrim(TrimRange proposed, double builtStart);

// Minutes (not wrapped), ":", two-digit seconds, ".", truncated tenths:
// 65432 gives "1:05.4".
QString trimTimeText(double ms);
// The trim time a thumb moved to `ms` takes: the nearest tenth of a second,
// so the time text shows the very time the cut is made at; the length
// itself (the file's end, which no tenth may reach) is kept as it is.
double shownTrimTime(double ms, double length);

// The player's aspect, inverted for odd turns.
double turnedAspect(double aspect, int turns);
// The aspect of the result: the turned aspect times the crop's width over
// its height.
double shownAspect(double aspect, int turns, const std::optional<CropRect>& crop);

// The draft object of an open edit (its keys in their stored order).
Json draftOf(const VideoEdit& edit);
// The edit a draft restores on a video of `lengthMs`; never fails. The
// song is taken as written: the caller checks that its file exists.
VideoEdit editFromDraft(const Json& draft, std::int64_t lengthMs);
// Why a stored draft is none of this editor's (it holds none of the keys
// above with a value of their kind): the draft store then keeps it aside.
std::optional<QString> unusableVideoDraft(const Json& draft);

}  // namespace kelvo
