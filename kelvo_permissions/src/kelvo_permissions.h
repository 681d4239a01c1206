// The kinds of access the application asks the system for, and the
// system's settings page where the user turns them on and off.
#pragma once

#include <QString>

#include <qcoro/qcorotask.h>

namespace kelvo {

enum class KelvoAccess { camera, microphone };

// "Camera", "Microphone".
QString accessLabel(KelvoAccess access);
// Why the application asks for it when no reason is given.
QString accessDefaultReason(KelvoAccess access);

// One permission the application asks for, and why.
struct KelvoPermission {
  KelvoAccess access;
  QString reason;
};

class KelvoPermissions {
 public:
  // Whether the platform has a settings page for the application's
  // permissions (none on the desktop).
  static bool hasAppSettingsPage();
  // Whether the platform marks a permission that needs the user (never on
  // the desktop).
  static bool needsAttention();
  // Opens the system's settings page of the application; answers whether
  // it opened (never on the desktop).
  static QCoro::Task<bool> openAppSettings();
};

}  // namespace kelvo
