/*
 * Gives the wording for each kind of access, and the desktop's fixed answers: no settings page,
 * nothing needing attention, and an opening that ends at once with false.
 */
#include "kelvo_permissions.h"

namespace kelvo {

QString accessLabel(KelvoAccess access) {
  switch (access) {
    case KelvoAccess::camera:
      return QStringLiteral("Camera");
    case KelvoAccess::microphone:
      return QStringLiteral("Microphone");
  }
  // Reached only by a value outside the enumerators; without a default case, compilers can warn
  // when a new kind is not handled.
  return {};
}

QString accessDefaultReason(KelvoAccess access) {
  switch (access) {
    case KelvoAccess::camera:
      return QStringLiteral("Taking photos and videos.");
    case KelvoAccess::microphone:
      return QStringLiteral("Sound for videos and voice notes.");
  }
  return {};
}

bool KelvoPermissions::hasAppSettingsPage() { return false; }

bool KelvoPermissions::needsAttention() { return false; }

QCoro::Task<bool> KelvoPermissions::openAppSettings() { co_return false; }

}  // namespace kelvo
