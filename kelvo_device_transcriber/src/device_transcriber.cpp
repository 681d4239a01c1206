/*
 * Turns a speech recogniser's reply into timed spans of text for one piece of sound. The request
 * goes out over a method channel, the reply is awaited through a promise, and its segments are
 * then grouped by their own start times, by the times of their words or, with neither, by sharing
 * out the length by text size. Each way passes through Grouping, which clamps the times to the
 * piece. A failed call, a wrongly typed member or an empty result ends as nullopt. Since
 * available() is false here, piece() returns before it touches the channel.
 */
#include "device_transcriber.h"

#include "debug_log.h"
#include "engine_binding.h"

#include <QPromise>
#include <QFuture>

#include <qcoro/qcorofuture.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <memory>
#include <stdexcept>

namespace kelvo {
namespace {

using Duration = DeviceTranscriber::Duration;

// A word opens a new span when it comes more than 700 ms after the word before, when the span
// already has nine words, or when it lies more than 3500 ms after the span's first word. A last
// word, with none after it to mark its end, is given 600 ms.
constexpr std::int64_t kGapMs = 700;
constexpr int kMostWords = 9;
constexpr std::int64_t kLongestMs = 3500;
constexpr std::int64_t kTailMs = 600;

// Only one time is known for a word, so the end of a span has to come from the next word or from
// the tail.
struct Word {
  std::int64_t ms;
  QString text;
};

// The recogniser's times are any integers: steps between them and past
// them stop at the int64 ends, which the clamp to the piece then takes in.
constexpr std::int64_t kMost = std::numeric_limits<std::int64_t>::max();
constexpr std::int64_t kLeast = std::numeric_limits<std::int64_t>::min();

// The limit is tested before adding, because signed overflow is undefined in C++.
std::int64_t withTail(std::int64_t ms) { return ms > kMost - kTailMs ? kMost : ms + kTailMs; }

// Both tests are arranged so that they cannot overflow themselves. From -1 to the largest int64
// the true step does not fit, and the result stays at the largest.
std::int64_t between(std::int64_t from, std::int64_t to) {
  if (from < 0 && to > kMost + from) return kMost;
  if (from > 0 && to < kLeast + from) return kLeast;
  return to - from;
}

// QVariant would also convert a double or a numeric string, so the stored type is checked: 1.5 and
// "100" are no times.
bool isInteger(const QVariant& value) {
  switch (value.typeId()) {
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Long:
    case QMetaType::ULong:
      return true;
    default:
      return false;
  }
}

bool isNone(const QVariant& value) { return !value.isValid() || value.isNull(); }

// Spans of grouped words, closed by the rules of the channel's contract.
class Grouping {
 public:
  // A negative length becomes 0, since std::clamp needs its lower bound not to exceed the upper
  // one.
  explicit Grouping(std::int64_t lengthMs) : length_(std::max<std::int64_t>(0, lengthMs)) {}

  // The rules are checked before the word joins, so the word that breaks one starts the next group
  // and its time ends the old span. With words at 0, 300 and 1100 the last gap is 800, so the
  // first two become a span from 0 to 1100.
  void add(const Word& word) {
    if (!group_.empty()) {
      const bool gap = between(group_.back().ms, word.ms) > kGapMs;
      const bool full = int(group_.size()) >= kMostWords;
      const bool longer = between(group_.front().ms, word.ms) > kLongestMs;
      if (gap || full || longer) close(word.ms);
    }
    group_.push_back(word);
  }

  void close(std::int64_t at) {
    if (group_.empty()) return;
    const std::int64_t first = group_.front().ms;
    QStringList texts;
    for (const Word& word : group_) texts << word.text;
    // Word times may run backwards, so the end is lifted to the start at least; the span is then
    // empty but never reversed.
    span(first, std::max(at, first), texts.join(QLatin1Char(' ')));
    group_.clear();
  }

  void span(std::int64_t from, std::int64_t to, const QString& text) {
    spans_.emplace_back(std::chrono::milliseconds(clamp(from)), std::chrono::milliseconds(clamp(to)), text);
  }

  std::int64_t clamp(std::int64_t ms) const { return std::clamp<std::int64_t>(ms, 0, length_); }
  bool hasWords() const { return !group_.empty(); }
  const Word& last() const { return group_.back(); }
  std::vector<TimedWords> take() { return std::move(spans_); }

 private:
  std::int64_t length_;
  std::vector<Word> group_;
  std::vector<TimedWords> spans_;
};

// A "words" that is no list throws, but a bad entry inside the list is only skipped, so one faulty
// word does not cost the rest. Missing and null both mean no words.
std::vector<Word> wordsOf(const QVariantMap& segment) {
  std::vector<Word> words;
  const QVariant member = segment.value(QStringLiteral("words"));
  if (isNone(member)) return words;
  if (member.typeId() != QMetaType::QVariantList) throw std::invalid_argument("a segment's \"words\" is not a list");
  for (const QVariant& entry : member.toList()) {
    if (entry.typeId() != QMetaType::QVariantMap) continue;
    const QVariantMap word = entry.toMap();
    const QVariant text = word.value(QStringLiteral("text"));
    const QVariant ms = word.value(QStringLiteral("ms"));
    if (text.typeId() != QMetaType::QString || !isInteger(ms)) continue;
    const QString trimmed = text.toString().trimmed();
    if (!trimmed.isEmpty()) words.push_back({ms.toLongLong(), trimmed});
  }
  return words;
}

QString textOf(const QVariantMap& segment) {
  const QVariant member = segment.value(QStringLiteral("text"));
  if (isNone(member)) return {};
  if (member.typeId() != QMetaType::QString) throw std::invalid_argument("a segment's \"text\" is not a string");
  return member.toString().trimmed();
}

}  // namespace

bool DeviceTranscriber::available() { return false; }

std::vector<TimedWords> DeviceTranscriber::parts(const QVariantList& segments, Duration length) {
  const std::int64_t lengthMs = length.count() / 1000;
  Grouping grouping(lengthMs);
  std::vector<QVariantMap> maps;
  for (const QVariant& segment : segments) {
    if (segment.typeId() == QMetaType::QVariantMap) maps.push_back(segment.toMap());
  }
  // One segment with a whole-number start is enough for the timed way. The others then fall back
  // to 0 for a missing start and to the piece's length for a missing end.
  const bool timed = std::any_of(maps.begin(), maps.end(),
                                 [](const QVariantMap& segment) { return isInteger(segment.value("startMs")); });
  if (timed) {
    for (const QVariantMap& segment : maps) {
      const QString text = textOf(segment);
      const QVariant startMember = segment.value(QStringLiteral("startMs"));
      const QVariant endMember = segment.value(QStringLiteral("endMs"));
      const std::int64_t start = isInteger(startMember) ? startMember.toLongLong() : 0;
      const std::int64_t end = isInteger(endMember) ? endMember.toLongLong() : lengthMs;
      const std::vector<Word> words = wordsOf(segment);
      if (!words.empty()) {
        for (const Word& word : words) grouping.add(word);
        // Closing after each segment keeps spans from running across segments. The end is the
        // earlier of the tail and the segment's end: a last word at 4000 in a segment ending at
        // 4300 closes at 4300, not 4600.
        grouping.close(std::min(withTail(words.back().ms), end));
      } else if (!text.isEmpty()) {
        grouping.close(start);
        // A segment without words of its own stays one span, however long its text is.
        grouping.span(start, std::max(start, end), text);
      }
    }
    return grouping.take();
  }
  QStringList texts;
  std::vector<Word> words;
  for (const QVariantMap& segment : maps) {
    const QString text = textOf(segment);
    if (!text.isEmpty()) texts << text;
    const std::vector<Word> more = wordsOf(segment);
    words.insert(words.end(), more.begin(), more.end());
  }
  if (!words.empty()) {
    // Without segment times the words of all segments form one run, so a span may cross from one
    // segment into the next.
    for (const Word& word : words) grouping.add(word);
    grouping.close(grouping.clamp(withTail(words.back().ms)));
    return grouping.take();
  }
  std::int64_t total = 0;
  for (const QString& text : texts) total += text.size();
  // Leaves before the division below when there is no text at all.
  if (total == 0) return {};
  std::int64_t at = 0;
  for (const QString& text : texts) {
    // With 10000 ms and texts of 5 and 15 characters the shares are 2500 and 7500, giving 0 to
    // 2500 and 2500 to 10000. Rounding may push the last end a little past the piece, which span()
    // cuts off.
    const auto share = std::int64_t(std::llround(double(lengthMs) * double(text.size()) / double(total)));
    grouping.span(at, at + share, text);
    at += share;
  }
  return grouping.take();
}

// The path is taken by value, because the coroutine may still need it after the caller's argument
// is gone.
QCoro::Task<std::optional<std::vector<TimedWords>>> DeviceTranscriber::piece(QString path, Duration length) {
  if (!available()) co_return std::nullopt;
  try {
    EngineContext* context = EngineBinding::context();
    if (context == nullptr) co_return std::nullopt;
    // A QPromise cannot be copied; the shared pointer lets the callback hold it and keeps it alive
    // until the reply comes.
    auto promise = std::make_shared<QPromise<QVariant>>();
    promise->start();
    QFuture<QVariant> replied = promise->future();
    const QVariantMap request{{QStringLiteral("path"), path},
                              {QStringLiteral("lengthMs"), qlonglong(length.count() / 1000)}};
    context->channel(QString::fromLatin1(kChannel))
        ->invokeMethod(QStringLiteral("transcribe"), request,
                       [promise](bool ok, const QVariant& result, const QString& error) {
                         if (!ok) debugLog("device transcriber", error);
                         // A failed call still delivers a result, an invalid QVariant, which is no
                         // map and so yields no segments. Without finish() the co_await below
                         // would never resume.
                         promise->addResult(ok ? result : QVariant());
                         promise->finish();
                       });
    const QVariant reply = co_await replied;
    QVariantList segments;
    if (reply.typeId() == QMetaType::QVariantMap) {
      const QVariant member = reply.toMap().value(QStringLiteral("segments"));
      if (!isNone(member)) {
        if (member.typeId() != QMetaType::QVariantList) throw std::invalid_argument("\"segments\" is not a list");
        segments = member.toList();
      }
    }
    std::vector<TimedWords> words = parts(segments, length);
    // Nothing heard is reported the same way as a failure, so the caller has one case to handle
    // for both.
    if (words.empty()) co_return std::nullopt;
    co_return words;
  } catch (const std::exception& error) {
    // The exceptions for wrongly typed members, from here and from parts(), end in this log line
    // and do not reach the caller.
    debugLog("device transcriber", error);
  }
  co_return std::nullopt;
}

}  // namespace kelvo
