/*
 * Turns a failure into a sentence for the user and sends its raw text to the debug log. The
 * friendlyError overloads take the text out of the error, pass it to logDetail and let judge
 * choose the sentence; the one for an exception_ptr first rethrows it to learn what was thrown.
 * They share one record of the error logged last, so that logDetail can skip a repeat.
 */
#include "friendly_error.h"

#include "debug_log.h"

#include <array>
#include <optional>

namespace kelvo {

namespace {

// The last error written to the log: the object's address, or the text.
struct LastLogged {
  const void* object = nullptr;
  std::optional<QString> text;
};
LastLogged& lastLogged() {
  static LastLogged* const last = new LastLogged;
  return *last;
}

// Only the latest error is remembered, by address or by text, with the other cleared: the same
// text is written again if an object was logged in between.
void logDetail(const void* object, const QString& text) {
  LastLogged& last = lastLogged();
  if (object != nullptr ? last.object == object : (last.text.has_value() && *last.text == text)) return;
  last.object = object;
  last.text = object == nullptr ? std::optional<QString>(text) : std::nullopt;
  debugLog("error", text);
}

// Matched with case, on the text as given; a text of 200 UTF-16 units still passes and one of 201
// does not.
bool looksRaw(const QString& text) {
  return text.contains(QLatin1String("Exception")) || text.contains(QLatin1String("Error:")) ||
         text.contains(QLatin1String("#0 ")) || text.size() > 200;
}

bool containsAny(const QString& lowered, std::initializer_list<const char*> phrases) {
  for (const char* phrase : phrases) {
    if (lowered.contains(QLatin1String(phrase))) return true;
  }
  return false;
}

// The rules in their order; `category` stands for the error's type name
// (none for a text), `isText` for an error that is itself a text.
QString judge(std::optional<ErrorCategory> category, const QString& text, bool isText) {
  const QString lowered = text.toLower();
  // The time-out test comes first, so a Connection error whose text says "timed out" gets the
  // time-out sentence.
  if (category == ErrorCategory::TimeOut || lowered.contains(QLatin1String("timed out"))) {
    return QString::fromLatin1(kTimeOutSentence);
  }
  if (category == ErrorCategory::Connection) return QString::fromLatin1(kNoConnectionSentence);
  if (containsAny(lowered, {"failed host lookup", "connection refused", "connection reset", "connection closed",
                            "connection abort", "network is unreachable", "no address associated",
                            "software caused connection abort", "xmlhttprequest error", "failed to fetch"})) {
    return QString::fromLatin1(kNoConnectionSentence);
  }
  if (containsAny(lowered, {"permission", "notallowederror", "accessdenied", "access denied", "not authorized"}) ||
      category == ErrorCategory::Permission) {
    return QString::fromLatin1(kPermissionSentence);
  }
  // Only an error that is itself a text can pass unchanged: an exception whose what() matches no
  // rule above ends in the general sentence, however plain it is.
  if (isText && !text.isEmpty() && !looksRaw(text)) return text;
  return QString::fromLatin1(kSomethingWrongSentence);
}

std::optional<ErrorCategory> categoryOf(const std::exception& error) {
  if (const auto* kelvo = dynamic_cast<const KelvoError*>(&error)) {
    if (kelvo->category() != ErrorCategory::Other) return kelvo->category();
  }
  return std::nullopt;
}

}  // namespace

QString friendlyError(const std::exception& error) {
  const QString text = QString::fromUtf8(error.what());
  logDetail(&error, text);
  return judge(categoryOf(error), text, false);
}

QString friendlyError(const QString& text) {
  logDetail(nullptr, text);
  return judge(std::nullopt, text, true);
}

QString friendlyError(std::exception_ptr error) {
  // A null pointer cannot be rethrown; the empty text it becomes fails the isEmpty test in judge
  // and gives the general sentence.
  if (!error) return friendlyError(QString());
  try {
    std::rethrow_exception(error);
  } catch (const std::exception& e) {
    return friendlyError(e);
  } catch (const QString& text) {
    logDetail(&text, text);
    return judge(std::nullopt, text, true);
  } catch (const std::string& text) {
    const QString q = QString::fromStdString(text);
    logDetail(&text, q);
    return judge(std::nullopt, q, true);
  } catch (const char* text) {
    const QString q = QString::fromUtf8(text);
    logDetail(text, q);
    return judge(std::nullopt, q, true);
  } catch (...) {
    // The address of a static stands for whatever was thrown, so unknown errors in a row are
    // logged once.
    static const char unknown = 0;
    logDetail(&unknown, QStringLiteral("an unknown error"));
    return QString::fromLatin1(kSomethingWrongSentence);
  }
}

}  // namespace kelvo
