// One span of spoken text: what was said and when, relative to the start
// of a video or sound file. Immutable.
#pragma once

#include <QString>

#include <chrono>
#include <utility>

namespace kelvo {

class TimedWords {
 public:
  TimedWords(std::chrono::microseconds start, std::chrono::microseconds end, QString text)
      : start_(start), end_(end), text_(std::move(text)) {}

  std::chrono::microseconds start() const { return start_; }
  std::chrono::microseconds end() const { return end_; }
  const QString& text() const { return text_; }

 private:
  std::chrono::microseconds start_;
  std::chrono::microseconds end_;
  QString text_;
};

}  // namespace kelvo
