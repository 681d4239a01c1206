/*
 * Holds the theme in force and spreads it through the application. Setting the themes or the
 * brightness updates current_, either at once or step by step through the animation, and each
 * update goes through apply(), which sets the palette and font and then emits changed(). The
 * follow functions build on that signal: each runs its callback once straight away and again on
 * every change, through a small child object of the owner that carries the connection.
 */
#include "theme_controller.h"

#include "kit_style.h"
#include "system_color_scheme.h"

#include <QApplication>
#include <QVariantAnimation>
#include <QWidget>

namespace kelvo {

ThemeController& ThemeController::instance() {
  static auto* controller = new ThemeController;
  return *controller;
}

ThemeController::ThemeController() {
  animation_ = new QVariantAnimation(this);
  animation_->setStartValue(0.0);
  animation_->setEndValue(1.0);
  animation_->setDuration(kChangeMilliseconds);
  connect(animation_, &QVariantAnimation::valueChanged, this, [this](const QVariant& value) {
    // Each step blends from the fixed from_, not from current_, which would compound the earlier
    // steps. At 100 of the 200 milliseconds the value is 0.5, halfway between from_ and the
    // target.
    current_ = ThemeData::lerp(from_, target(), value.toDouble());
    apply();
  });
  // By now the animation has stopped, so listeners to this last changed() see changing() return
  // false.
  connect(animation_, &QVariantAnimation::finished, this, [this] {
    current_ = target();
    apply();
  });
}

void ThemeController::setThemes(const ThemeData& light, const ThemeData& dark) {
  // A blend left running would overwrite the new theme at its next step.
  animation_->stop();
  light_ = light;
  dark_ = dark;
  current_ = target();
  // QApplication takes ownership of the style. It is installed before apply(), so the theme's
  // palette is set last.
  if (qobject_cast<KitStyle*>(QApplication::style()) == nullptr) QApplication::setStyle(new KitStyle);
  apply();
}

void ThemeController::setBrightness(Brightness brightness, bool animate) {
  // This also lets a blend already heading for this brightness run on undisturbed.
  if (brightness == brightness_) return;
  brightness_ = brightness;
  bool anythingShown = false;
  for (QWidget* w : QApplication::topLevelWidgets()) anythingShown = anythingShown || w->isVisible();
  animation_->stop();
  if (animate && anythingShown) {
    // current_ may itself be a blend, so switching back midway starts from the colours on screen
    // without a jump, and takes the full duration again.
    from_ = current_;
    animation_->start();
  } else {
    current_ = target();
    apply();
  }
}

void ThemeController::followSystem() {
  // A second connection would only repeat the work of the first.
  if (following_) return;
  following_ = true;
  auto& system = SystemColorScheme::instance();
  setBrightness(system.brightness(), false);
  connect(&system, &SystemColorScheme::changed, this,
          [this] { setBrightness(SystemColorScheme::instance().brightness()); });
}

bool ThemeController::changing() const { return animation_->state() == QAbstractAnimation::Running; }

QPalette ThemeController::paletteOf(const ThemeData& theme) {
  const ColorScheme& s = theme.scheme;
  QPalette p;
  auto faded = [](QColor c, double alpha) {
    c.setAlphaF(static_cast<float>(alpha));
    return c;
  };
  // Active and Inactive get identical colours; Disabled differs only in its three text roles,
  // WindowText, Text and ButtonText, which are faded to 0.38.
  for (QPalette::ColorGroup group : {QPalette::Active, QPalette::Inactive, QPalette::Disabled}) {
    const bool disabled = group == QPalette::Disabled;
    const QColor text = disabled ? faded(s.onSurface, 0.38) : s.onSurface;
    p.setColor(group, QPalette::Window, theme.pageBackground);
    p.setColor(group, QPalette::WindowText, text);
    p.setColor(group, QPalette::Base, theme.field.fill);
    p.setColor(group, QPalette::AlternateBase, s.surfaceContainer);
    p.setColor(group, QPalette::Text, text);
    p.setColor(group, QPalette::Button, s.surfaceContainerLow);
    p.setColor(group, QPalette::ButtonText, disabled ? faded(s.onSurface, 0.38) : s.primary);
    p.setColor(group, QPalette::BrightText, s.error);
    p.setColor(group, QPalette::Highlight, s.primary);
    p.setColor(group, QPalette::HighlightedText, s.onPrimary);
    p.setColor(group, QPalette::ToolTipBase, s.inverseSurface);
    p.setColor(group, QPalette::ToolTipText, s.onInverseSurface);
    p.setColor(group, QPalette::PlaceholderText, theme.field.hint);
    p.setColor(group, QPalette::Link, s.primary);
    p.setColor(group, QPalette::LinkVisited, s.tertiary);
    p.setColor(group, QPalette::Light, s.surfaceBright);
    p.setColor(group, QPalette::Midlight, s.outlineVariant);
    p.setColor(group, QPalette::Mid, s.outline);
    p.setColor(group, QPalette::Dark, s.surfaceDim);
    p.setColor(group, QPalette::Shadow, s.shadow);
  }
  return p;
}

// Each constructor sets one of the three sources, so the order of the tests only has to leave the
// fixed colour for last. followsTheme() relies on the same two tests.
QColor ThemeColour::of(const ThemeData& theme) const {
  if (role_ != nullptr) return theme.scheme.*role_;
  if (make_) return make_(theme);
  return fixed_;
}

void followTheme(QObject* owner, const QString& name, std::function<void()> apply) {
  if (owner == nullptr) return;
  // One follower per owner and name: a child object whose end ends the
  // connection.
  const QString key = QStringLiteral("kelvoFollowsTheme:") + name;
  // Deleted at once, not later, so the old connection is gone before the new callback runs.
  // Deleting null does nothing when there was no follower.
  delete owner->findChild<QObject*>(key, Qt::FindDirectChildrenOnly);
  if (!apply) return;
  auto* follower = new QObject(owner);
  follower->setObjectName(key);
  // This must come before the connect() below, which moves the callback away.
  apply();
  QObject::connect(&ThemeController::instance(), &ThemeController::changed, follower, std::move(apply));
}

void followColour(QObject* owner, const QString& name, const ThemeColour& colour,
                  std::function<void(const QColor&)> apply) {
  if (!colour.followsTheme()) {
    // An empty callback removes an earlier follower of this name, which would otherwise paint over
    // the fixed colour at the next theme change.
    followTheme(owner, name, {});
    if (apply) apply(colour.now());
    return;
  }
  // The colour is captured by value because the callback outlives this call.
  followTheme(owner, name, [colour, apply = std::move(apply)] { apply(colour.now()); });
}

void followPalette(QWidget* widget, std::function<void(QPalette&, const ThemeData&)> set, const QString& name) {
  if (widget == nullptr) return;
  if (!set) {
    followTheme(widget, name, {});
    return;
  }
  followTheme(widget, name, [widget, set = std::move(set)] {
    // Starting from the widget's present palette keeps the roles set by followers under other
    // names.
    QPalette palette = widget->palette();
    set(palette, ThemeController::instance().current());
    widget->setPalette(palette);
  });
}

// The follower's name is fixed, so a widget has one followed style sheet and a later call replaces
// the earlier one.
void followStyleSheet(QWidget* widget, std::function<QString(const ThemeData&)> make) {
  if (widget == nullptr) return;
  if (!make) {
    followTheme(widget, QStringLiteral("style sheet"), {});
    return;
  }
  followTheme(widget, QStringLiteral("style sheet"),
              [widget, make = std::move(make)] { widget->setStyleSheet(make(ThemeController::instance().current())); });
}

void ThemeController::apply() {
  QApplication::setPalette(paletteOf(current_));
  const QFont font = current_.text.bodyMedium.font();
  // apply() runs at each step of a blend; comparing first spares the windows a font change, and
  // the new layout it brings, when only colours moved.
  const bool fontChanged = QApplication::font() != font;
  if (fontChanged) QApplication::setFont(font);
  // Qt passes application-wide changes on only once its event loop runs;
  // windows made before that (and every window in tests) are told here.
  for (QWidget* window : QApplication::topLevelWidgets()) {
    QEvent paletteChange(QEvent::ApplicationPaletteChange);
    QCoreApplication::sendEvent(window, &paletteChange);
    if (fontChanged) {
      QEvent fontChange(QEvent::ApplicationFontChange);
      QCoreApplication::sendEvent(window, &fontChange);
    }
  }
  // Emitted last, so listeners find the application's palette and font already in place.
  emit changed();
}

}  // namespace kelvo
