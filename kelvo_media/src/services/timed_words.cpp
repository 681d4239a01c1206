/*
 * Turns spans of spoken text into JSON and back, the list functions working element by element
 * through the single-span ones. Times are microseconds in memory but milliseconds in JSON, so a
 * round trip can lose precision.
 */
#include "timed_words.h"

#include "micro_time.h"

namespace kelvo {

using std::chrono::duration_cast;
using std::chrono::microseconds;
using std::chrono::milliseconds;

Json TimedWords::toJson() const {
  // duration_cast truncates toward zero.
  Json object = Json::object();
  // 1,234,567 µs is stored as 1234 and reads back as 1,234,000 µs, which no longer compares equal
  // to the original.
  object["start"] = duration_cast<milliseconds>(start_).count();
  object["end"] = duration_cast<milliseconds>(end_).count();
  object["text"] = kelvo::toJson(text_);
  return object;
}

// Times whose microseconds an int64 cannot hold do not read either.
std::optional<TimedWords> TimedWords::fromJson(const Json& value) {
  const auto start = jsonInteger(value, "start");
  const auto end = jsonInteger(value, "end");
  const auto text = jsonString(value, "text");
  // Checked before the span is built, because converting milliseconds to microseconds multiplies
  // by 1000.
  if (!start || !end || !text || !fitsAsMicros(*start) || !fitsAsMicros(*end)) return std::nullopt;
  return TimedWords(milliseconds(*start), milliseconds(*end), *text);
}

std::optional<std::vector<TimedWords>> TimedWords::listFromJson(const Json& value) {
  if (!value.is_array()) return std::nullopt;
  std::vector<TimedWords> words;
  for (const Json& element : value) {
    // An element that does not read is dropped without failing the list.
    if (auto span = fromJson(element)) words.push_back(std::move(*span));
  }
  return words;
}

Json TimedWords::listToJson(const std::vector<TimedWords>& words) {
  Json array = Json::array();
  for (const TimedWords& span : words) array.push_back(span.toJson());
  return array;
}

}  // namespace kelvo
