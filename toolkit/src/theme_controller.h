// The application's current theme: a light and a dark theme, the brightness
// that picks one, and a 200-millisecond blend when it changes. Applying a
// theme sets the application's palette, font and the kit's style; controls
// that paint themselves read current() and repaint on changed().
//
//   ThemeController::instance().setThemes(AppTheme::light(), AppTheme::dark());
//   ThemeController::instance().followSystem();
#pragma once

#include "theme_data.h"

#include <QObject>
#include <QPalette>

class QVariantAnimation;
class QWidget;

namespace kelvo {

class ThemeController final : public QObject {
  Q_OBJECT
 public:
  static constexpr int kChangeMilliseconds = 200;

  static ThemeController& instance();

  // The two themes; applies the one of the current brightness at once.
  void setThemes(const ThemeData& light, const ThemeData& dark);
  // Picks the light or dark theme, blending over kChangeMilliseconds when
  // `animate` (the blend is skipped when nothing is shown yet).
  void setBrightness(Brightness brightness, bool animate = true);
  Brightness brightness() const { return brightness_; }
  // Follows the desktop's light or dark setting from now on.
  void followSystem();

  // The theme in force (during a change: the blend of this moment).
  const ThemeData& current() const { return current_; }
  bool changing() const;

  // The palette the application gets for a theme.
  static QPalette paletteOf(const ThemeData& theme);

 signals:
  void changed();

 private:
  ThemeController();
  void apply();
  const ThemeData& target() const { return brightness_ == Brightness::Dark ? dark_ : light_; }

  ThemeData light_;
  ThemeData dark_;
  ThemeData current_;
  ThemeData from_;
  Brightness brightness_ = Brightness::Light;
  QVariantAnimation* animation_ = nullptr;
  bool following_ = false;
};

// The theme a widget draws with (the application's current theme).
inline const ThemeData& themeOf(const QWidget* = nullptr) { return ThemeController::instance().current(); }

}  // namespace kelvo
