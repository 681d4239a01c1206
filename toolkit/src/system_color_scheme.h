// The desktop's light or dark preference (desktop_settings.h: no bus or no
// portal means light). changed() follows the portal's SettingChanged signal.
#pragma once

#include "color_scheme.h"

#include <QObject>

class QDBusVariant;

namespace kelvo {

// Reads the preference once (at most half a second's wait).
Brightness readSystemBrightness();

// The portal's value of "color-scheme" as brightness: 1 is dark, anything
// else (0 no preference, 2 light) light.
Brightness brightnessOfPortalValue(unsigned value);

class SystemColorScheme final : public QObject {
  Q_OBJECT
 public:
  static SystemColorScheme& instance();
  Brightness brightness() const { return brightness_; }

 signals:
  void changed();

 private slots:
  void settingChanged(const QString& group, const QString& key, const QDBusVariant& value);

 private:
  SystemColorScheme();
  Brightness brightness_ = Brightness::Light;
};

}  // namespace kelvo
