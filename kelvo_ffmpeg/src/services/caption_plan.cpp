/*
 * Plans when captions show, as plain functions that read and write no files. Timed words become
 * cues, which can be tidied, cut into minute-long pieces, spread out so that no two overlap, and
 * written as a concat list that switches between a blank picture and caption pictures.
 * captionShowings walks its cues in the given order, so they should already be sorted by start, as
 * usableCues and minuteCues leave them. The rest makes a text and a hash that identify a
 * captioning job, and a progress label.
 */
#include "services/caption_plan.h"

#include "services/concat_list.h"

#include <algorithm>

namespace kelvo {

std::vector<CaptionCue> cuesFromWords(const std::vector<TimedWords>& words, Duration from,
                                      std::optional<Duration> to) {
  std::vector<CaptionCue> cues;
  for (const TimedWords& word : words) {
    // Words are clipped to the range and then counted from its start: with from at 2 s, a word
    // from 1.5 to 2.5 s becomes a cue from 0 to 0.5 s. Without to, the range is open-ended.
    const Duration start = std::max(word.start(), from);
    const Duration end = to && *to < word.end() ? *to : word.end();
    if (start >= end) continue;
    if (word.text().trimmed().isEmpty()) continue;
    cues.push_back({start - from, end - from, word.text()});
  }
  return cues;
}

std::vector<CaptionCue> usableCues(std::vector<CaptionCue> cues) {
  std::erase_if(cues, [](const CaptionCue& cue) { return cue.text.trimmed().isEmpty() || cue.end <= cue.start; });
  // The stable sort keeps cues with the same start in their incoming order.
  std::stable_sort(cues.begin(), cues.end(), [](const CaptionCue& a, const CaptionCue& b) { return a.start < b.start; });
  return cues;
}

std::vector<CaptionMinute> captionMinutes(std::int64_t lengthMs, std::int64_t minuteMs) {
  std::vector<CaptionMinute> minutes;
  if (lengthMs <= 0 || minuteMs <= 0) return minutes;
  // Rounds up so that a remainder gets its own shorter piece: 150000 ms in pieces of 60000 gives
  // three, the last 30000 long. The factor 1000 below turns milliseconds into the microseconds of
  // Duration.
  const std::int64_t count = (lengthMs + minuteMs - 1) / minuteMs;
  for (std::int64_t i = 0; i < count; ++i) {
    const std::int64_t start = i * minuteMs;
    const std::int64_t end = std::min((i + 1) * minuteMs, lengthMs);
    minutes.push_back({int(i), Duration(start * 1000), Duration((end - start) * 1000)});
  }
  return minutes;
}

std::vector<CaptionCue> minuteCues(const std::vector<CaptionCue>& cues, const CaptionMinute& minute) {
  const Duration from = minute.start;
  const Duration to = minute.start + minute.length;
  std::vector<CaptionCue> clipped;
  for (const CaptionCue& cue : cues) {
    // Cues that merely touch the minute's edge are left out, while one that crosses it appears in
    // both minutes, clipped to each.
    if (!(from < cue.end && cue.start < to)) continue;
    clipped.push_back({std::max(cue.start, from) - from, std::min(cue.end, to) - from, cue.text});
  }
  std::stable_sort(clipped.begin(), clipped.end(),
                   [](const CaptionCue& a, const CaptionCue& b) { return a.start < b.start; });
  return clipped;
}

std::vector<CaptionShowing> captionShowings(const std::vector<CaptionCue>& cues) {
  std::vector<CaptionShowing> showings;
  Duration shownUntil{0};
  for (int j = 0; j < int(cues.size()); ++j) {
    // An earlier cue keeps the screen until it ends. Cues at 0 to 2 s and 1 to 3 s give the second
    // one no blank and 1 s of showing; a cue wholly covered is skipped. The stored index still
    // points into the input list.
    const Duration start = std::max(cues[size_t(j)].start, shownUntil);
    if (start >= cues[size_t(j)].end) continue;
    showings.push_back({j, start - shownUntil, cues[size_t(j)].end - start});
    shownUntil = cues[size_t(j)].end;
  }
  return showings;
}

QStringList captionListLines(const std::vector<CaptionShowing>& showings, const QString& blankPath,
                             const std::function<QString(int cue)>& picturePath) {
  QStringList lines;
  const QString blank = concatFileLine(blankPath);
  for (const CaptionShowing& showing : showings) {
    if (showing.blankBefore > Duration(0)) lines << blank << concatDurationLine(showing.blankBefore);
    lines << concatFileLine(picturePath(showing.cue)) << concatDurationLine(showing.shown);
  }
  // The final blank is named again without a duration because the concat demuxer may not honour
  // the duration of the last entry.
  lines << blank << concatDurationLine(std::chrono::seconds(1)) << blank;
  return lines;
}

// Size and modification time stand in for the file's contents, so replacing the video normally
// changes the text even under the same path.
QString captionFingerprintText(const QString& path, std::int64_t size, std::int64_t modifiedMs, int top,
                               std::int64_t minuteMs, const std::vector<CaptionCue>& cues) {
  QStringList items{path, QString::number(size), QString::number(modifiedMs), QString::number(top),
                    QString::number(minuteMs)};
  for (const CaptionCue& cue : cues)
    items << QStringLiteral("%1-%2-%3")
                 .arg(wholeMilliseconds(cue.start))
                 .arg(wholeMilliseconds(cue.end))
                 .arg(cue.text);
  return items.join(QLatin1Char('|'));
}

namespace ffmpeg_internal {

QString fingerprint(const QString& text) {
  // This is 64-bit FNV-1a over the UTF-8 bytes. Unsigned arithmetic lets the product wrap, and the
  // cast below keeps bytes from 0x80 up from being sign-extended.
  std::uint64_t hash = 0xcbf29ce484222325ULL;
  for (const char byte : text.toUtf8()) {
    hash ^= static_cast<unsigned char>(byte);
    hash *= 0x100000001b3ULL;
  }
  // The hash is written as a signed number, so one with all bits set reads "-1" rather than
  // sixteen f digits.
  const auto value = static_cast<std::int64_t>(hash);
  if (value >= 0) return QString::number(qulonglong(value), 16);
  // The absolute value of a negative 64-bit number fits unsigned.
  return QLatin1Char('-') + QString::number(qulonglong(0) - qulonglong(hash), 16);
}

}  // namespace ffmpeg_internal

QString captionMinuteLabel(int index, int count, const std::vector<Duration>& timings) {
  if (count == 1) return QStringLiteral("Adding captions");
  QString label = QStringLiteral("Adding captions: minute %1 of %2").arg(index + 1).arg(count);
  if (timings.empty()) return label;
  // Averages at most the last three timings, so the estimate follows the recent pace.
  const size_t taken = std::min<size_t>(3, timings.size());
  std::int64_t total = 0;
  for (size_t k = timings.size() - taken; k < timings.size(); ++k) total += timings[k].count();
  const std::int64_t average = total / std::int64_t(taken);
  // The current minute counts as still to do. With index 2 of 5 and an average of 50 s, 150 s
  // remain, which is 2 whole minutes and reads "about 3 min left".
  const std::int64_t minutesLeft = average * (count - index) / 60'000'000;
  label += minutesLeft > 0 ? QStringLiteral(" · about %1 min left").arg(minutesLeft + 1)
                           : QStringLiteral(" · about a minute left");
  return label;
}

}  // namespace kelvo
