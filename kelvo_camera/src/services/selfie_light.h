// The selfie light's remembered setting: how much of the picture area is
// lit, the last level above 0 and the tone, kept as three preferences, and
// the light's colour for a tone.
#pragma once

#include <QColor>

#include <qcoro/qcorotask.h>

namespace kelvo {

class Preferences;

struct LightSetting {
  double level = 1;
  double lastLevel = 1;
  double tone = -0.55;
  bool operator==(const LightSetting&) const = default;
};

class SelfieLight {
 public:
  static inline constexpr const char* kLevelKey = "camera.lightLevel";
  static inline constexpr const char* kLastKey = "camera.lightLast";
  static inline constexpr const char* kToneKey = "camera.lightTone";

  // The stored setting, each value with its default and clamped to its
  // range; the defaults when the store cannot be read (logged).
  static QCoro::Task<LightSetting> load(Preferences* store = nullptr);
  // Writes level, last level and tone, in that order; a failure is logged.
  static QCoro::Task<void> save(LightSetting setting, Preferences* store = nullptr);

  // White at tone 0, blended towards a cool blue above and a warm amber
  // below, by the tone's size (clamped to -1..1).
  static QColor colour(double tone);

  static inline constexpr QRgb kCool = 0xFFC9DAFF;
  static inline constexpr QRgb kWarm = 0xFFFFA957;
};

}  // namespace kelvo
