// The plan of a caption burn: which captions a clip gets, how the video is
// cut into minutes, what each minute's caption list holds, the work
// folder's fingerprint and the progress labels. No files, no FFmpeg.
#pragma once

#include "services/ffmpeg_text.h"
#include "services/timed_words.h"

#include <QString>
#include <QStringList>

#include <cstdint>
#include <functional>
#include <optional>
#include <vector>

namespace kelvo {

// One caption relative to the start of the clip; the text as spoken.
struct CaptionCue {
  Duration start;
  Duration end;
  QString text;
};

// The length of a minute of caption burning.
inline constexpr std::int64_t kCaptionMinuteMs = 60'000;

// The captions of the words that fall into from..to, relative to `from`.
std::vector<CaptionCue> cuesFromWords(const std::vector<TimedWords>& words, Duration from,
                                      std::optional<Duration> to);

// The cues with text whose end is after their start, in start order.
std::vector<CaptionCue> usableCues(std::vector<CaptionCue> cues);

struct CaptionMinute {
  int index = 0;
  Duration start{0};
  Duration length{0};
};

// The minutes of a video of `lengthMs`: the last one may be shorter.
std::vector<CaptionMinute> captionMinutes(std::int64_t lengthMs, std::int64_t minuteMs);

// The cues that touch a minute, clipped to it and relative to its start.
std::vector<CaptionCue> minuteCues(const std::vector<CaptionCue>& cues, const CaptionMinute& minute);

// One caption as a minute's list shows it: after `blankBefore` of blank
// strip, cue `cue` of the minute for `shown`.
struct CaptionShowing {
  int cue = 0;
  Duration blankBefore{0};
  Duration shown{0};
};

// Overlapping cues give way: a cue shows from the end of the one before
// it, and one lying wholly inside an earlier one is not shown.
std::vector<CaptionShowing> captionShowings(const std::vector<CaptionCue>& cues);

// The concat list lines of a minute: the showings between blank strips,
// then a last second of blank strip.
QStringList captionListLines(const std::vector<CaptionShowing>& showings, const QString& blankPath,
                             const std::function<QString(int cue)>& picturePath);

// The text behind a work folder's name.
QString captionFingerprintText(const QString& path, std::int64_t size, std::int64_t modifiedMs, int top,
                               std::int64_t minuteMs, const std::vector<CaptionCue>& cues);

namespace ffmpeg_internal {
// 64-bit FNV-1a of the text's UTF-8 bytes, as signed hexadecimal.
QString fingerprint(const QString& text);
}  // namespace ffmpeg_internal

// The progress label of minute `index` of `count`, with an estimate from
// the times of the minutes made so far in this call.
QString captionMinuteLabel(int index, int count, const std::vector<Duration>& timings);

}  // namespace kelvo
