/*
 * Keeps the selfie light's three numbers as separate preferences and turns a tone into a colour.
 * Loading and saving use the caller's store, or the shared instance when none is given. Both catch
 * standard exceptions, so a failing store costs the setting, not the caller's task.
 */
#include "services/selfie_light.h"

#include "debug_log.h"
#include "preferences.h"

#include <algorithm>
#include <cmath>
#include <exception>

namespace kelvo {
namespace {

constexpr const char* kArea = "selfie light";

// A missing, infinite or NaN value gives the fallback; a finite one outside the range moves to the
// nearer end, so a stored level of 1.7 loads as 1.
double stored(const Preferences& store, const char* key, double fallback, double low, double high) {
  const std::optional<double> value = store.getDouble(QString::fromLatin1(key));
  if (!value || !std::isfinite(*value)) return fallback;
  return std::clamp(*value, low, high);
}

int blend(int from, int to, double t) { return int(std::lround(from + (to - from) * t)); }

}  // namespace

QCoro::Task<LightSetting> SelfieLight::load(Preferences* store) {
  try {
    const Preferences& prefs = store ? *store : Preferences::instance();
    LightSetting setting;
    setting.level = stored(prefs, kLevelKey, 1, 0, 1);
    // The floor of 0.01 keeps the last level above 0, so that switching the light back on gives
    // some light.
    setting.lastLevel = stored(prefs, kLastKey, 1, 0.01, 1);
    setting.tone = stored(prefs, kToneKey, -0.55, -1, 1);
    co_return setting;
  } catch (const std::exception& error) {
    debugLog(kArea, error);
  }
  co_return LightSetting{};
}

QCoro::Task<void> SelfieLight::save(LightSetting setting, Preferences* store) {
  try {
    Preferences& prefs = store ? *store : Preferences::instance();
    const QString levelKey = QString::fromLatin1(kLevelKey);
    const QString lastKey = QString::fromLatin1(kLastKey);
    const QString toneKey = QString::fromLatin1(kToneKey);
    // Each write is awaited before the next begins; one that throws leaves the later keys as they
    // were.
    auto level = prefs.setDouble(levelKey, setting.level);
    co_await std::move(level);
    auto last = prefs.setDouble(lastKey, setting.lastLevel);
    co_await std::move(last);
    auto tone = prefs.setDouble(toneKey, setting.tone);
    co_await std::move(tone);
  } catch (const std::exception& error) {
    debugLog(kArea, error);
  }
}

// A tone that is not finite counts as 0. For -0.55 the warm colour (255, 169, 87) is blended in by
// 0.55, which gives (255, 208, 163).
QColor SelfieLight::colour(double tone) {
  const double t = std::clamp(std::isfinite(tone) ? tone : 0.0, -1.0, 1.0);
  if (t == 0) return QColor(Qt::white);
  const QColor target = QColor::fromRgba(t > 0 ? kCool : kWarm);
  const double f = std::abs(t);
  return QColor(blend(255, target.red(), f), blend(255, target.green(), f), blend(255, target.blue(), f),
                blend(255, target.alpha(), f));
}

}  // namespace kelvo
