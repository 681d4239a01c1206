// Errors in words a user can read: a short message that does not look
// technical passes unchanged; anything else becomes one of four sentences,
// chosen from the error's kind and its text.
//
//   NotificationBar::show(this, "Could not do that: " + friendlyError(std::current_exception()));
#pragma once

#include <QString>

#include <exception>
#include <stdexcept>

namespace kelvo {

// What kind of failure an error is, for friendlyError.
enum class ErrorCategory { TimeOut, Connection, Permission, Other };

// An error that says its kind.
class KelvoError : public std::runtime_error {
 public:
  KelvoError(ErrorCategory category, const std::string& message)
      : std::runtime_error(message), category_(category) {}
  ErrorCategory category() const { return category_; }

 private:
  ErrorCategory category_;
};

inline constexpr const char* kTimeOutSentence = "That took too long. Try again.";
inline constexpr const char* kNoConnectionSentence = "No connection. Check your internet and try again.";
inline constexpr const char* kPermissionSentence = "Permission is needed. Allow it in your settings and try again.";
inline constexpr const char* kSomethingWrongSentence = "Something went wrong. Try again.";

// A thrown error: a text (QString, std::string or a C string thrown as
// such) passes when it looks plain; an exception is judged by its kind and
// its text. The error is written to the debug log once.
QString friendlyError(std::exception_ptr error);
QString friendlyError(const std::exception& error);
// A text given as the error itself.
QString friendlyError(const QString& text);

}  // namespace kelvo
