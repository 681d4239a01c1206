/*
 * Turns an exception into the sentence to show: the casts try four error types in turn, and the
 * first match supplies its message.
 */
#include "services/failure_text.h"

#include "services/camera_media.h"
#include "services/camera_roll.h"

#include "debug_log.h"
#include "kelvo/camera/camera_service.h"
#include "messages/friendly_error.h"
#include "trash_paths.h"

namespace kelvo {

QString failureText(const std::exception& error) {
  std::optional<QString> own;
  if (const auto* roll = dynamic_cast<const CameraRollError*>(&error)) own = roll->message();
  else if (const auto* bin = dynamic_cast<const TrashFileError*>(&error)) own = bin->message();
  else if (const auto* media = dynamic_cast<const CameraMediaException*>(&error)) own = media->message();
  else if (const auto* camera = dynamic_cast<const CameraException*>(&error)) own = camera->message();
  // A matching error whose message is empty also goes to friendlyError, so a returned own sentence
  // has text.
  if (!own || own->isEmpty()) return friendlyError(error);
  debugLog("error", QString::fromUtf8(error.what()));
  return *own;
}

}  // namespace kelvo
