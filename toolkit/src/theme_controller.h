// The application's current theme: a light and a dark theme, the brightness
// that picks one, and a 200-millisecond blend when it changes. Applying a
// theme sets the application's palette, font and the kit's style; controls
// that paint themselves read current() and repaint on changed().
//
//   ThemeController::instance().setThemes(AppTheme::light(), AppTheme::dark());
//   ThemeController::instance().followSystem();
#pragma once

#include "theme_data.h"

#include <QColor>
#include <QObject>
#include <QPalette>
#include <QString>

#include <functional>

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

// A colour read from the theme in force whenever it is used: a role of the
// colour scheme, a colour made from the theme, or a fixed colour (the white
// of the black pages).
//
//   styleLabel(hint, style, &ColorScheme::onSurfaceVariant);
//   styleLabel(faint, style, ThemeColour([](const ThemeData& t) { return withAlpha(t.scheme.onSurface, 0.7); }));
class ThemeColour {
 public:
  ThemeColour(const QColor& fixed) : fixed_(fixed) {}             // NOLINT(google-explicit-constructor)
  ThemeColour(Qt::GlobalColor fixed) : fixed_(fixed) {}           // NOLINT(google-explicit-constructor)
  ThemeColour(QColor ColorScheme::* role) : role_(role) {}        // NOLINT(google-explicit-constructor)
  explicit ThemeColour(std::function<QColor(const ThemeData&)> make) : make_(std::move(make)) {}

  QColor of(const ThemeData& theme) const;
  QColor now() const { return of(ThemeController::instance().current()); }
  // False for a fixed colour, which a theme switch leaves as it is.
  bool followsTheme() const { return role_ != nullptr || static_cast<bool>(make_); }

 private:
  QColor fixed_;
  QColor ColorScheme::* role_ = nullptr;
  std::function<QColor(const ThemeData&)> make_;
};

// Runs `apply` now, and again after every change of the theme while `owner`
// lives: how a control that keeps colours it was given (a palette, a rich
// text, an icon) follows a switch of the theme. A later call with the same
// `name` on the same owner replaces the earlier one; an empty `apply` ends it.
void followTheme(QObject* owner, const QString& name, std::function<void()> apply);
// The same for one colour: `apply` gets it now and, when it is the theme's,
// again after every switch; a fixed colour ends an earlier following.
void followColour(QObject* owner, const QString& name, const ThemeColour& colour,
                  std::function<void(const QColor&)> apply);

// How a widget that sets its own colours takes them from the theme: `set`
// puts the roles the widget owns into its palette, now and again after every
// change of the theme while the widget lives; the roles it leaves alone keep
// following the widget's parent. Calls with another `name` own other roles
// of the same widget; an empty `set` ends the following, and the widget
// keeps the roles last set.
//
//   followPalette(row, [](QPalette& p, const ThemeData& t) { p.setColor(QPalette::Window, t.scheme.surface); });
void followPalette(QWidget* widget, std::function<void(QPalette&, const ThemeData&)> set,
                   const QString& name = QStringLiteral("palette"));
// The same for a style sheet made from the theme.
void followStyleSheet(QWidget* widget, std::function<QString(const ThemeData&)> make);

}  // namespace kelvo
