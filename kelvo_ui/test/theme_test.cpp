// The themes and tokens: token maths in light and dark, field sides by
// state, and the component settings the kit's style draws from.
#include "look/tokens.h"
#include "kit_style.h"
#include "look/theme.h"
#include "theme_controller.h"

#include "test_support.h"

#include <QLineEdit>
#include <QApplication>
#include <QPushButton>
#include <QVariantAnimation>

#include <gtest/gtest.h>

namespace kelvo {
namespace {

// ThemeController is one shared instance, so a brightness set in one test would carry over into
// the next. SetUp installs both themes and goes to light, and TearDown goes back to light. The
// false argument switches without the blend, so a test can read the new colours on its next line.
class Themed : public ::testing::Test {
 protected:
  void SetUp() override {
    ThemeController::instance().setThemes(AppTheme::light(), AppTheme::dark());
    ThemeController::instance().setBrightness(Brightness::Light, false);
  }
  void TearDown() override { ThemeController::instance().setBrightness(Brightness::Light, false); }
};

TEST_F(Themed, BothThemesComeFromTheSeedAndFollowTheBrightness) {
  EXPECT_FALSE(AppTheme::light().isDark());
  EXPECT_TRUE(AppTheme::dark().isDark());
  EXPECT_EQ(AppTheme::light().scheme.primary, ColorScheme::fromSeed(0xFF3D5AFE, Brightness::Light).primary);
  EXPECT_EQ(AppTheme::dark().scheme.primary, ColorScheme::fromSeed(0xFF3D5AFE, Brightness::Dark).primary);
  EXPECT_EQ(AppTheme::light().pageBackground, AppTheme::light().scheme.surface);
  ThemeController::instance().setBrightness(Brightness::Dark, false);
  EXPECT_TRUE(themeOf().isDark());
  // The switch has to reach the application-wide palette as well as themeOf(), since plain Qt
  // widgets take their window colour from there.
  EXPECT_EQ(QApplication::palette().color(QPalette::Window), AppTheme::dark().scheme.surface);
}

TEST_F(Themed, InkOnMovesTowardsOnSurfaceInLightAndLeavesTheColourInDark) {
  const QColor red(200, 40, 40);
  const QColor onSurface = AppTheme::light().scheme.onSurface;
  const QColor ink = KelvoTint::inkOn(nullptr, red);
  // The ink lies 15% of the way from the colour to onSurface. With an onSurface red of 20, say,
  // 200 + (20 - 200) * 0.15 gives 173. The tolerance of 1 leaves room for rounding to whole
  // channel values.
  EXPECT_NEAR(ink.red(), 200 + (onSurface.red() - 200) * 0.15, 1);
  EXPECT_NEAR(ink.blue(), 40 + (onSurface.blue() - 40) * 0.15, 1);
  ThemeController::instance().setBrightness(Brightness::Dark, false);
  EXPECT_EQ(KelvoTint::inkOn(nullptr, red), red);
}

TEST_F(Themed, FillOnIsAnOpaqueTintOfTheSurface) {
  const QColor accent = QColor::fromRgb(0xFF3D5AFE);
  for (Brightness b : {Brightness::Light, Brightness::Dark}) {
    ThemeController::instance().setBrightness(b, false);
    const double alpha = b == Brightness::Dark ? 0.28 : 0.16;
    const QColor surface = themeOf().scheme.surface;
    const QColor fill = KelvoTint::fillOn(nullptr, accent);
    EXPECT_EQ(fill.alpha(), 255);
    // The accent's green is 90, so over a surface green of 250 the light tint comes to 90 * 0.16 +
    // 250 * 0.84 = 224.4. The surface is mixed into the colour itself, which is why the alpha
    // stays at 255.
    EXPECT_NEAR(fill.green(), accent.green() * alpha + surface.green() * (1 - alpha), 1);
    EXPECT_NEAR(fill.blue(), accent.blue() * alpha + surface.blue() * (1 - alpha), 1);
  }
}

TEST(KelvoColors, SoftReplacesEachColoursAlphaAndKeepsTheColours) {
  for (double alpha : {1.0, 0.5}) {
    const QGradientStops stops = KelvoColors::soft(alpha).stops();
    // An ASSERT rather than an EXPECT, because the lines below index three stops and would read
    // past the end of a shorter list.
    ASSERT_EQ(stops.size(), 3);
    EXPECT_DOUBLE_EQ(stops[1].first, 0.55);
    const QRgb expected[] = {0x9585F2, 0xD67FE6, 0xEDBB86};
    for (int i = 0; i < 3; ++i) {
      // QColor::rgb() fills the top byte with an opaque alpha whatever the colour's own alpha is.
      // The mask drops that byte, and the real alpha is checked on its own through alphaF().
      EXPECT_EQ(stops[i].second.rgb() & 0xFFFFFF, expected[i]);
      EXPECT_NEAR(stops[i].second.alphaF(), alpha, 0.01);
    }
  }
}

TEST_F(Themed, TheTextTokensAreTheirTypeScaleStyles) {
  EXPECT_EQ(KelvoText::body().size, 14);
  EXPECT_EQ(KelvoText::title().size, 16);
  EXPECT_EQ(KelvoText::title().weight, 700);
  EXPECT_EQ(KelvoText::label().weight, 600);
  EXPECT_EQ(KelvoText::captionOf().size, 12);
  EXPECT_EQ(KelvoText::captionOf().color, themeOf().scheme.onSurfaceVariant);
  EXPECT_TRUE(KelvoText::body().font().families().contains(QStringLiteral("Noto Color Emoji")));
}

TEST(FieldSides, DecidedByStateWithDisabledFirstThenErrorThenFocus) {
  const ColorScheme s = AppTheme::light().scheme;
  const FieldTheme field = AppTheme::fieldTheme(s);
  QColor fadedOutline = s.outlineVariant;
  // QColor compares alpha too, so a disabled side has to be faded to this very value to match.
  fadedOutline.setAlphaF(0.5f);
  struct Case {
    FieldStates states;
    QColor colour;
    double width;
  };
  // The flags stand for disabled, error and focused, in that order. Focus alone decides the width
  // (1.6 against 1) and error outranks it for the colour only, so an error with focus is wide and
  // in the error colour. Disabled overrides both, which the row with all three flags set proves.
  const Case cases[] = {
      {{false, false, false}, s.outlineVariant, 1},
      {{false, false, true}, s.primary, 1.6},
      {{false, true, false}, s.error, 1},
      {{false, true, true}, s.error, 1.6},
      {{true, true, true}, fadedOutline, 1},
      {{true, false, false}, fadedOutline, 1},
  };
  for (const Case& c : cases) {
    const BorderSide side = field.side(c.states);
    EXPECT_EQ(side.color, c.colour);
    EXPECT_DOUBLE_EQ(side.width, c.width);
  }
  EXPECT_DOUBLE_EQ(AppTheme::fieldBorder().radius, 16);
  EXPECT_DOUBLE_EQ(AppTheme::fieldBorder(24).radius, 24);
}

TEST_F(Themed, FilledButtonsArePills52HighAcrossTheWidth) {
  QWidget box;
  auto* save = new QPushButton(QStringLiteral("Save"), &box);
  setButtonKind(save, ButtonKind::Filled);
  // Gets no kind, so it shows that the 52 height and the expanding policy come from Filled and not
  // from every button.
  auto* cancel = new QPushButton(QStringLiteral("Cancel"), &box);
  EXPECT_EQ(save->sizeHint().height(), 52);
  EXPECT_EQ(save->sizePolicy().horizontalPolicy(), QSizePolicy::MinimumExpanding);
  EXPECT_EQ(cancel->sizeHint().height(), 40);
  EXPECT_EQ(cancel->sizePolicy().horizontalPolicy(), QSizePolicy::Minimum);
}

TEST_F(Themed, TheCheckedPartOfAChoiceIsDrawnSelected) {
  QPushButton photo(QStringLiteral("Photo"));
  photo.setCheckable(true);
  setButtonKind(&photo, ButtonKind::Outlined);
  setButtonForeground(&photo, Qt::white);
  photo.resize(120, 40);
  const QPoint middle(10, 20);  // inside the pill, clear of the label
  const QColor selected = themeOf(&photo).scheme.secondaryContainer;
  EXPECT_NE(photo.grab().toImage().pixelColor(middle), selected);
  photo.setChecked(true);
  EXPECT_EQ(photo.grab().toImage().pixelColor(middle), selected);
  // The button is still checked here, so this shows that disabled wins over checked when the fill
  // is chosen.
  photo.setEnabled(false);
  EXPECT_NE(photo.grab().toImage().pixelColor(middle), selected);
}

TEST_F(Themed, ChangingTheBrightnessBlendsOverTwoHundredMilliseconds) {
  QWidget shown;
  shown.show();
  ThemeController& themes = ThemeController::instance();
  themes.setBrightness(Brightness::Dark);
  EXPECT_TRUE(themes.changing());
  // The blend starts from the old theme, so nothing has moved yet right after the call.
  EXPECT_EQ(themes.current().scheme.surface, AppTheme::light().scheme.surface);
  // Halfway through the blend, however busy the machine is.
  auto* blend = themes.findChild<QVariantAnimation*>();
  ASSERT_TRUE(blend);
  EXPECT_EQ(blend->duration(), ThemeController::kChangeMilliseconds);
  blend->setCurrentTime(ThemeController::kChangeMilliseconds / 2);
  const QColor midway = themes.current().scheme.surface;
  EXPECT_NE(midway, AppTheme::light().scheme.surface);
  EXPECT_NE(midway, AppTheme::dark().scheme.surface);
  // The 30 seconds are a ceiling for a slow machine; the wait ends as soon as the blend does.
  ASSERT_TRUE(testing::waitUntil([&] { return !themes.changing(); }, std::chrono::seconds(30)));
  EXPECT_EQ(themes.current().scheme.surface, AppTheme::dark().scheme.surface);
  // Widgets already shown follow.
  EXPECT_EQ(shown.palette().color(QPalette::Window), AppTheme::dark().scheme.surface);
}

}  // namespace
}  // namespace kelvo
