#include "messages/failure_text.h"

#include "debug_log.h"
#include "messages/friendly_error.h"

namespace kelvo {

QString failureText(const std::exception& error) {
  if (const auto* own = dynamic_cast<const SentenceError*>(&error); own && !own->message().isEmpty()) {
    debugLog("error", QString::fromUtf8(error.what()));
    return own->message();
  }
  // An error that says its kind, or our own error without a sentence.
  if (dynamic_cast<const KelvoError*>(&error) || dynamic_cast<const SentenceError*>(&error))
    return friendlyError(error);
  return friendlyError(QString::fromUtf8(error.what()));
}

}  // namespace kelvo
