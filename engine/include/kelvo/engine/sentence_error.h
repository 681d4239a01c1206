// A failure that carries a finished sentence for the user ("The photo is
// gone."), shown after a message's "Could not …: " as it stands. The native
// services and the application both raise it, so one reader words every
// failure; what() may add detail for the debug log.
#pragma once

#include <QString>

#include <stdexcept>
#include <string>

namespace kelvo {

class SentenceError : public std::runtime_error {
 public:
  explicit SentenceError(const QString& message) : SentenceError(message, message.toStdString()) {}
  SentenceError(const QString& message, const std::string& detail) : std::runtime_error(detail), message_(message) {}
  const QString& message() const noexcept { return message_; }

 private:
  QString message_;
};

}  // namespace kelvo
