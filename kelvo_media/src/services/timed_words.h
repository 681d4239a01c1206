// One span of spoken text and when it was said, relative to the start of a
// video or sound file, and its JSON form, which every stored list of spans
// in the system uses: {"start": ms, "end": ms, "text": "..."}.
#pragma once

#include "json_files.h"

#include <QString>

#include <chrono>
#include <optional>
#include <vector>

namespace kelvo {

class TimedWords {
 public:
  TimedWords(std::chrono::microseconds start, std::chrono::microseconds end, QString text)
      : start_(start), end_(end), text_(std::move(text)) {}

  std::chrono::microseconds start() const { return start_; }
  std::chrono::microseconds end() const { return end_; }
  const QString& text() const { return text_; }

  // Start and end in whole milliseconds, the fraction cut toward zero.
  Json toJson() const;

  // Nothing unless `value` is an object with integer "start" and "end" and a
  // string "text"; other keys are ignored.
  static std::optional<TimedWords> fromJson(const Json& value);

  // A stored list: nothing when `value` is not an array (what that means is
  // the reader's rule), else the elements that read, in order.
  static std::optional<std::vector<TimedWords>> listFromJson(const Json& value);
  static Json listToJson(const std::vector<TimedWords>& words);

  friend bool operator==(const TimedWords&, const TimedWords&) = default;

 private:
  std::chrono::microseconds start_;
  std::chrono::microseconds end_;
  QString text_;
};

}  // namespace kelvo
