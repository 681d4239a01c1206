// The kit's look controls and small controls offscreen: their rules, their
// callbacks, and the disabled look of a control given no callback; the
// recording flag; the bubble's date text.
#include "controls/busy_dot.h"
#include "cards/help_switch.h"
#include "cards/help_toggle.h"
#include "cards/panel.h"
#include "controls/chips.h"
#include "controls/colour_swatch.h"
#include "controls/month_at.h"
#include "controls/pop_button.h"
#include "controls/pulse.h"
#include "controls/select_tick.h"
#include "controls/tool_button.h"
#include "controls/value_slider.h"
#include "desktop/recording_now.h"
#include "icon_button.h"
#include "kit_style.h"
#include "look/theme.h"
#include "paint/neon_icon.h"
#include "paint/painting.h"
#include "switch_button.h"
#include "theme_controller.h"
#include "tooltips.h"

#include "ink_contrast.h"
#include "kit_window.h"
#include "picture_colours.h"
#include "test_support.h"

#include <QLabel>
#include <QPushButton>
#include <QSignalSpy>
#include <QStyleOptionSlider>
#include <QVBoxLayout>
#include <QTest>

#include <gtest/gtest.h>

namespace kelvo {
namespace {

// The theme controller is one shared instance, so a brightness set by one test would reach the
// next. Each test starts from the light theme and puts it back at the end.
class Controls : public ::testing::Test {
 protected:
  void SetUp() override {
    ThemeController::instance().setThemes(AppTheme::light(), AppTheme::dark());
    ThemeController::instance().setBrightness(Brightness::Light, false);
  }
  void TearDown() override { ThemeController::instance().setBrightness(Brightness::Light, false); }
};

// The callback does nothing but is not null, because a null one disables the header.
KelvoPanel::Params panelParams(bool open, std::optional<QString> summary, bool attention) {
  return {QStringLiteral("tune"), QStringLiteral("Interface"), new QLabel(QStringLiteral("body")), open,
          std::move(summary), attention, [] {}};
}

// A summary shows if it has text and the panel is closed or needs attention. "3 on" disappears
// once the panel opens, while "Needs camera" stays. A missing and an empty summary count alike.
TEST_F(Controls, PanelShowsTheSummaryOnlyWhileClosedOrUnderAttention) {
  struct Case {
    std::optional<QString> summary;
    bool open;
    bool attention;
    bool shows;
  };
  const Case cases[] = {
      {std::nullopt, false, false, false}, {QString(), false, false, false},
      {QStringLiteral("3 on"), false, false, true}, {QStringLiteral("3 on"), true, false, false},
      {QStringLiteral("Needs camera"), true, true, true}, {QStringLiteral("Needs camera"), false, true, true},
  };
  for (const Case& c : cases) {
    // The rule is checked by itself and then on a built panel, so the two cannot drift apart.
    EXPECT_EQ(KelvoPanel::showsSummary(c.summary, c.open, c.attention), c.shows);
    KelvoPanel panel(panelParams(c.open, c.summary, c.attention));
    panel.show();
    EXPECT_EQ(panel.summaryLine() != nullptr, c.shows);
    // The red dot shows with attention, open or closed.
    EXPECT_EQ(panel.badge()->dot(), c.attention);
  }
}

TEST_F(Controls, PanelHeaderCallsItsToggleAndOpensWithTheArrowTurned) {
  int toggles = 0;
  auto params = panelParams(false, QStringLiteral("summary"), false);
  // Replaces the empty callback before the params are moved into the panel.
  params.onToggle = [&] { ++toggles; };
  KelvoPanel panel(std::move(params));
  panel.resize(360, 200);
  panel.show();
  EXPECT_EQ(panel.header()->accessibleName(), QStringLiteral("Interface"));
  EXPECT_FALSE(panel.body()->isVisible());
  QTest::mouseClick(panel.header(), Qt::LeftButton);
  EXPECT_EQ(toggles, 1);
  // A click only reports. The panel opens when its owner answers with setOpen, so a header click
  // without that answer changes nothing on screen.
  EXPECT_FALSE(panel.open());  // only the owner opens it
  panel.setOpen(true);
  EXPECT_TRUE(panel.arrow()->open());
  // The arrow ends at half a turn. Turning takes time, so the test waits for the arrow's end
  // position and the visible body together.
  ASSERT_TRUE(testing::waitUntil([&] { return panel.arrow()->turns() == 0.5 && panel.body()->isVisible(); }));
}

TEST_F(Controls, PanelCutsAPlainSummaryAndWrapsAnErrorRow) {
  const QString longText = QStringLiteral("Front camera, back camera, countdown, grid, level, mirror and more");
  KelvoPanel plain(panelParams(false, longText, false));
  plain.resize(220, 120);
  plain.show();
  // At 220 wide the text does not fit on one line, so it ends in the ellipsis character, U+2026.
  EXPECT_TRUE(plain.summaryText().endsWith(QChar(0x2026)));
  KelvoPanel error(panelParams(true, longText, true));
  error.resize(220, 160);
  error.show();
  // Under attention the same text at the same width comes back whole, so an error can be read to
  // its end.
  EXPECT_EQ(error.summaryText(), longText);
}

TEST_F(Controls, PanelWithoutCallbackIgnoresTaps) {
  auto params = panelParams(false, std::nullopt, false);
  params.onToggle = nullptr;
  KelvoPanel panel(std::move(params));
  panel.show();
  // Params without a callback leave the header with nothing to report to, so it is disabled rather
  // than silently ignoring clicks.
  EXPECT_FALSE(panel.header()->isEnabled());
}

TEST_F(Controls, BevelShadowAndSheenFollowTheTheme) {
  EXPECT_DOUBLE_EQ(KelvoBevel::shadowAlpha(true), 0.5);
  EXPECT_DOUBLE_EQ(KelvoBevel::shadowAlpha(false), 0.12);
  EXPECT_DOUBLE_EQ(KelvoBevel::sheenAlpha(true), 0.06);
  EXPECT_DOUBLE_EQ(KelvoBevel::sheenAlpha(false), 0.75);
}

TEST_F(Controls, ToggleChipReportsTheNegatedValueAndKeepsItsLook) {
  std::vector<bool> calls;
  KelvoToggleChip chip(QStringLiteral("photo"), QStringLiteral("Photos"), true, [&](bool v) { calls.push_back(v); });
  chip.show();
  EXPECT_EQ(chip.toolTip(), QStringLiteral("Hide photos"));
  EXPECT_TRUE(chip.isChecked());  // a toggle, on, for assistive technology
  QTest::mouseClick(&chip, Qt::LeftButton);
  // The chip is on, so a click asks for false. The value itself changes only through setValue.
  ASSERT_EQ(calls, std::vector<bool>{false});
  EXPECT_TRUE(chip.value());
  // A plain checkable button would flip on the click. The chip has to stay checked until its owner
  // sets the new value, or assistive technology would hear a state that does not hold.
  EXPECT_TRUE(chip.isChecked());
  EXPECT_EQ(chip.toolTip(), QStringLiteral("Hide photos"));
  chip.setValue(false);
  // The tooltip names what the next click would do, so it turns over with the value.
  EXPECT_EQ(chip.toolTip(), QStringLiteral("Show photos"));

  KelvoToggleChip disabled(QStringLiteral("movie"), QStringLiteral("Videos"), false, nullptr);
  EXPECT_FALSE(disabled.isEnabled());
}

TEST_F(Controls, FilterChipCarriesAHintOnlyWithATooltip) {
  int taps = 0;
  KelvoFilterChip sort(QStringLiteral("sort"), QStringLiteral("Date"), [&] { ++taps; }, false, QStringLiteral("Sort"));
  KelvoFilterChip dates(QStringLiteral("event"), QStringLiteral("Dates"), [&] { ++taps; }, true);
  sort.show();
  dates.show();
  // The first chip was given a tooltip after its selected flag, the second none. Its text must
  // then be empty, not a copy of its label.
  EXPECT_EQ(Tooltips::textOf(&sort), QStringLiteral("Sort"));
  EXPECT_TRUE(Tooltips::textOf(&dates).isEmpty());
  QTest::mouseClick(&dates, Qt::LeftButton);
  EXPECT_EQ(taps, 1);
}

TEST_F(Controls, ProgressBarClampsItsFill) {
  // The fraction is held to 0..1 before it is multiplied: 0.25 of 200 is 50, while -0.5 gives 0
  // and 1.5 the full 200.
  EXPECT_DOUBLE_EQ(KelvoProgressBar::fillWidth(-0.5, 200), 0);
  EXPECT_DOUBLE_EQ(KelvoProgressBar::fillWidth(0.25, 200), 50);
  EXPECT_DOUBLE_EQ(KelvoProgressBar::fillWidth(1.5, 200), 200);
}

TEST_F(Controls, NeonIconShowsTheGradientThroughTheGlyphOnly) {
  const QImage image = NeonIcon::render(QStringLiteral("search"), 24, 1.0);
  ASSERT_EQ(image.size(), QSize(24, 24));
  int lit = 0;
  for (int y = 0; y < 24; ++y)
    for (int x = 0; x < 24; ++x)
      if (qAlpha(image.pixel(x, y)) > 0) ++lit;
  // The two bounds catch opposite failures: a glyph that was not drawn lights no pixels, and a
  // gradient without its mask lights all 576.
  EXPECT_GT(lit, 10);
  EXPECT_LT(lit, 24 * 24);  // the glyph's shape, not the whole box
  EXPECT_EQ(qAlpha(image.pixel(0, 0)), 0);
}

TEST_F(Controls, PopButtonBusyOrWithoutCallbackIsDisabledAndFlat) {
  int presses = 0;
  // The last value marks the button busy. It has a callback, so only the busy state can be what
  // disables it.
  PopButton busy({QStringLiteral("Getting the transcriber ready…"), QStringLiteral("download"), [&] { ++presses; }, true});
  busy.show();
  EXPECT_FALSE(busy.isActive());
  // The spinner takes the place of the glyph; the two are never both present in these cases.
  EXPECT_NE(busy.spinner(), nullptr);
  EXPECT_EQ(busy.glyph(), nullptr);
  QTest::mouseClick(busy.surface(), Qt::LeftButton);
  EXPECT_EQ(presses, 0);

  PopButton none({QStringLiteral("Get the transcriber ready"), QStringLiteral("download"), nullptr});
  EXPECT_FALSE(none.surface()->isEnabled());
  EXPECT_EQ(none.spinner(), nullptr);
  EXPECT_NE(none.glyph(), nullptr);
  const ColorScheme& s = themeOf().scheme;
  const auto [from, to] = PopSurface::colours(s, false);
  // Equal ends turn the gradient into one flat colour, here on-surface at 12 %.
  EXPECT_EQ(from, to);
  EXPECT_EQ(from, withAlpha(s.onSurface, 0.12));
  EXPECT_EQ(PopSurface::colours(s, true).first, s.primary);

  PopButton go({QStringLiteral("Go"), std::nullopt, [&] { ++presses; }});
  go.show();
  // The label draws in on-primary (white), also inside the button.
  const QImage face = go.grab().toImage();
  // The picture covers the whole button, so the label's rectangle is moved into the button's
  // coordinates. Pixel and widget coordinates agree only at a device pixel ratio of 1.
  const QRect label(go.label()->mapTo(&go, QPoint(0, 0)), go.label()->size());
  int white = 0;
  // Only nearly white pixels count, above 235 of 255, so the blended edges of the letters are
  // mostly left out.
  for (int y = label.top(); y <= label.bottom(); ++y)
    for (int x = label.left(); x <= label.right(); ++x)
      if (QColor(face.pixel(x, y)).lightness() > 235) ++white;
  EXPECT_GT(white, 10);
  QTest::mouseClick(go.surface(), Qt::LeftButton);
  // The counter is shared with the busy button above, so a total of 1 also shows that its click
  // was never counted.
  EXPECT_EQ(presses, 1);
}

TEST_F(Controls, PopButtonPaddingDependsOnTheLeadingItem) {
  // Margins run left, top, right, bottom. A leading item takes the left one from 24 to 16, or from
  // 16 to 12 in the tighter form chosen by the first argument; the right one does not depend on
  // it.
  EXPECT_EQ(PopButton::paddingFor(false, false), QMargins(24, 16, 24, 16));
  EXPECT_EQ(PopButton::paddingFor(false, true), QMargins(16, 16, 24, 16));
  EXPECT_EQ(PopButton::paddingFor(true, false), QMargins(16, 12, 16, 12));
  EXPECT_EQ(PopButton::paddingFor(true, true), QMargins(12, 12, 16, 12));
}

TEST_F(Controls, ColourSwatchChecksInContrastAndReportsTaps) {
  // The check mark takes whichever of black and white stands out: black on this pale colour, white
  // on the dark blue.
  EXPECT_EQ(KelvoColourSwatch::checkOn(QColor(0xF5, 0xD3, 0xA3)), QColor(Qt::black));
  EXPECT_EQ(KelvoColourSwatch::checkOn(QColor(0x20, 0x20, 0x60)), QColor(Qt::white));
  int taps = 0;
  KelvoColourSwatch custom({QStringLiteral("Custom…"), std::nullopt, false, [&] { ++taps; }, QStringLiteral("palette")});
  custom.show();
  EXPECT_EQ(custom.width(), 60);
  // The ring is 1.5 wide while unselected and doubles to 3 when selected, so its width alone tells
  // the states apart.
  EXPECT_DOUBLE_EQ(custom.ring().width, 1.5);
  QTest::mouseClick(&custom, Qt::LeftButton);
  EXPECT_EQ(taps, 1);
  // A tap is only reported; the ring changes after setSelected.
  EXPECT_FALSE(custom.selected());  // the owner decides
  custom.setSelected(true);
  EXPECT_DOUBLE_EQ(custom.ring().width, 3);
  EXPECT_EQ(custom.ring().colour, themeOf().scheme.onSurface);
}

TEST_F(Controls, ToolButtonWithoutCallbackIsGreyed) {
  KelvoToolButton none(QStringLiteral("restore"), QStringLiteral("Put back"), nullptr);
  EXPECT_FALSE(none.isEnabled());
  // On-surface faded to 38 % is the disabled look.
  EXPECT_EQ(none.foreground(), withAlpha(themeOf().scheme.onSurface, 0.38));
  int taps = 0;
  KelvoToolButton refresh(QStringLiteral("refresh"), QStringLiteral("Refresh"), [&] { ++taps; });
  refresh.show();
  // 56 is a lower bound, as a longer label may need more width.
  EXPECT_GE(refresh.width(), 56);
  QTest::mouseClick(&refresh, Qt::LeftButton);
  EXPECT_EQ(taps, 1);
}

TEST_F(Controls, ValueSliderClampsAndPlacesItsLabelOverTheThumb) {
  // The value 12 lies beyond the maximum of 9, so the slider holds 9, and the label is made from
  // the clamped value.
  KelvoValueSlider over({12, 9, 9, [](double) {}, [](double v) { return QString::number(v); }, {}});
  EXPECT_DOUBLE_EQ(over.value(), 9);
  EXPECT_EQ(over.labelText(), QStringLiteral("9"));
  EXPECT_DOUBLE_EQ(KelvoValueSlider::fraction(9, 9), 1);
  // A maximum of 0 would divide by zero; the fraction is defined as 0 instead.
  EXPECT_DOUBLE_EQ(KelvoValueSlider::fraction(3, 0), 0);
  // Centred over the thumb: f x (W - 48) + 24 - 60.
  EXPECT_DOUBLE_EQ(KelvoValueSlider::labelLeft(0, 348), -36);
  // 0.5 x (348 - 48) + 24 - 60 = 114. The ends give -36 and 264, so the label may start left of
  // the slider.
  EXPECT_DOUBLE_EQ(KelvoValueSlider::labelLeft(0.5, 348), 114);
  EXPECT_DOUBLE_EQ(KelvoValueSlider::labelLeft(1, 348), 264);

  KelvoValueSlider idle({3, 9, 9, nullptr, [](double v) { return QString::number(v); }, {}});
  // Without a callback the inner slider is disabled, so it cannot be dragged to a value nobody
  // receives.
  EXPECT_FALSE(idle.slider()->isEnabled());
}

TEST_F(Controls, ValueSliderReportsStepsAndShowsTheOwnersValue) {
  std::vector<double> seen;
  KelvoValueSlider slider({2, 9, 9, [&](double v) { seen.push_back(v); }, [](double v) { return QString::number(v); }, {}});
  // Moving the inner slider stands for a user's step.
  slider.slider()->setValue(5);
  ASSERT_EQ(seen, std::vector<double>{5});
  // 5 was reported, but the value stays at the owner's 2 until the owner passes a new one.
  EXPECT_DOUBLE_EQ(slider.value(), 2);
}

// The slider shows on the page in both themes, also after a switch: its
// thumb reads as a control against the page, and so does the part of the
// track it has not reached.
TEST_F(Controls, ValueSliderThumbAndTrackShowInBothThemes) {
  // Filled in by the page builder below. The layout makes the slider a child of the page, so the
  // pointer is good only while the window lives.
  KelvoValueSlider* made = nullptr;
  testing::KitWindow window([&made] {
    auto* page = new QWidget;
    auto* column = new QVBoxLayout(page);
    made = new KelvoValueSlider({0, 9, 9, [](double) {}, [](double v) { return QString::number(v); }, {}});
    column->addWidget(made);
    column->addStretch(1);
    return page;
  });
  QCoreApplication::processEvents();
  QSlider* slider = made->slider();
  QStyleOptionSlider option;
  // initFrom copies just the general state of the widget. Range and position have to be set by
  // hand, or the style would place the handle for some other value.
  option.initFrom(slider);
  option.orientation = Qt::Horizontal;
  option.minimum = slider->minimum();
  option.maximum = slider->maximum();
  option.sliderPosition = option.sliderValue = slider->value();
  const QRect handle = slider->style()->subControlRect(QStyle::CC_Slider, &option, QStyle::SC_SliderHandle, slider);
  const QRect groove = slider->style()->subControlRect(QStyle::CC_Slider, &option, QStyle::SC_SliderGroove, slider);
  ASSERT_FALSE(handle.isEmpty());
  // Dark, light and dark again: the same slider goes through a switch each way, which catches
  // colours kept from the theme before.
  for (Brightness brightness : {Brightness::Dark, Brightness::Light, Brightness::Dark}) {
    SCOPED_TRACE(brightness == Brightness::Dark ? "dark" : "light");
    ThemeController::instance().setBrightness(brightness, false);
    QCoreApplication::processEvents();
    const QImage seen = testing::seenOf(slider);
    // The colour to compare with is read from the picture and not from the theme, so it is what
    // the user really sees behind the slider.
    const QColor page = testing::inkOf(testing::seenOf(made)).background;
    EXPECT_GE(testing::contrastRatio(seen.pixelColor(handle.center()), page), 3.0) << "the thumb";
    // The value is 0, so the thumb is at the left, and a point 6 pixels inside the right end of
    // the groove is on the part not reached yet.
    const QPoint unreached(groove.right() - 6, groove.center().y());
    EXPECT_GE(testing::contrastRatio(seen.pixelColor(unreached), page), 1.5) << "the track";
  }
}

TEST_F(Controls, PulseFadesToAThirdAndBack) {
  EXPECT_DOUBLE_EQ(KelvoPulse::fadeAt(0), 1.0);
  // The pulse runs between full opacity at 0 and 0.35 at 1.
  EXPECT_NEAR(KelvoPulse::fadeAt(1), 0.35, 1e-9);
  auto* child = new QLabel(QStringLiteral("OK"));
  KelvoPulse pulse(child, 1200);
  pulse.show();
  double lowest = 1;
  ASSERT_TRUE(testing::waitUntil([&] {
    // Keeps the lowest opacity seen so far. The limit of 0.5 lies well above the 0.35 at the
    // bottom, so a poll need not hit the lowest moment.
    lowest = std::min(lowest, pulse.opacity());
    return lowest < 0.5;
  }));
  // Waiting for the rise only after the fall proves that the pulse comes back, since it also
  // starts near 1.
  ASSERT_TRUE(testing::waitUntil([&] { return pulse.opacity() > 0.9; }));
}

TEST_F(Controls, SelectTickAndBusyDotHaveTheirSizes) {
  SelectTick tick(true, 28);
  EXPECT_TRUE(tick.selected());
  // The tick may be larger than the size asked for, the dot has to match it exactly.
  EXPECT_GE(tick.width(), 28);
  KelvoBusyDot dot(22, Qt::white);
  EXPECT_EQ(dot.size(), QSize(22, 22));
}

// The value is on, so a reported change is false.
KelvoHelpSwitch::Params dualVideo(std::function<void(bool)> onChanged) {
  return {QStringLiteral("switch_video"), QStringLiteral("Enable dual video mode"), QStringLiteral("On"),
          QStringLiteral("Records the front and back cameras at the same time."), true, std::move(onChanged)};
}

TEST_F(Controls, HelpSwitchReportsTheNegatedValueFromTheRowAndTheSwitch) {
  std::vector<bool> calls;
  KelvoHelpSwitch row(dualVideo([&](bool v) { calls.push_back(v); }));
  row.resize(400, 80);
  row.show();
  // Aims at the left part of the row, away from the switch, so the row itself takes the click.
  QTest::mouseClick(row.row(), Qt::LeftButton, {}, QPoint(60, row.row()->height() / 2));
  QTest::mouseClick(row.switchButton(), Qt::LeftButton);
  // Both clicks ask for false. Had the first one changed the value by itself, the second would
  // have asked for true.
  EXPECT_EQ(calls, (std::vector<bool>{false, false}));
  EXPECT_TRUE(row.switchButton()->isChecked());  // until the caller passes the new value
  row.setValue(false);
  EXPECT_FALSE(row.switchButton()->isChecked());
}

TEST_F(Controls, HelpSwitchWithoutCallbackStillOpensItsHelp) {
  KelvoHelpSwitch row(dualVideo(nullptr));
  row.resize(400, 80);
  row.show();
  EXPECT_FALSE(row.switchButton()->isEnabled());
  // A click on the row has no callback to call and must pass without harm; the help button beside
  // it still works.
  QTest::mouseClick(row.row(), Qt::LeftButton, {}, QPoint(60, row.row()->height() / 2));
  QTest::mouseClick(row.helpToggle(), Qt::LeftButton);
  EXPECT_TRUE(row.helpOpen());
  EXPECT_TRUE(row.helpText()->isVisible());
  EXPECT_EQ(row.helpToggle()->toolTip(), QStringLiteral("Hide what this is"));
  // A new value must not rebuild or close the help; only its own button hides it again.
  row.setValue(false);  // help stays open across new values
  EXPECT_TRUE(row.helpText()->isVisible());
  QTest::mouseClick(row.helpToggle(), Qt::LeftButton);
  EXPECT_FALSE(row.helpText()->isVisible());
}

// On a black page (the camera, the viewer) a control drawn in its own
// white reads as disabled in both themes: its white faded to 38 %, not the
// theme's faded text, which is nearly black in the light theme.
TEST_F(Controls, ADisabledControlInItsOwnWhiteOnBlackReadsInBothThemes) {
  for (const Brightness brightness : {Brightness::Light, Brightness::Dark}) {
    SCOPED_TRACE(brightness == Brightness::Dark ? "dark" : "light");
    ThemeController::instance().setBrightness(brightness, false);
    testing::KitWindow w;
    QWidget* page = w.page();
    page->setAutoFillBackground(true);
    // A copy of the palette is changed and set on the page, so only this page and its children
    // turn black.
    QPalette black = page->palette();
    black.setColor(QPalette::Window, Qt::black);
    page->setPalette(black);
    auto* arrow = new IconButton(QStringLiteral("chevron_left"), QStringLiteral("Previous"), page);
    arrow->setForeground(Qt::white);
    arrow->move(10, 10);
    auto* chip = new QPushButton(QStringLiteral("Photo"), page);
    setButtonKind(chip, ButtonKind::Outlined);
    setButtonForeground(chip, Qt::white);
    chip->setCheckable(true);
    chip->setChecked(true);
    chip->setGeometry(10, 80, 120, 40);
    // The casts give both entries one type, which a braced list in a range-for needs.
    for (QWidget* control : {static_cast<QWidget*>(arrow), static_cast<QWidget*>(chip)}) {
      control->show();
      control->setEnabled(false);
    }
    QApplication::processEvents();
    // White at 38 % over black: 0.38 x 255 is about 97 in each channel.
    const QColor fadedWhite(97, 97, 97);
    for (QWidget* control : {static_cast<QWidget*>(arrow), static_cast<QWidget*>(chip)}) {
      const testing::Ink ink = testing::inkOf(testing::seenOf(control));
      EXPECT_TRUE(testing::closeTo(ink.background, Qt::black, 4)) << ink.background.name().toStdString();
      // The tolerance of 12 still rejects a nearly black ink, which is what the light theme's
      // faded text would give here.
      EXPECT_TRUE(testing::closeTo(ink.ink, fadedWhite, 12))
          << control->metaObject()->className() << " draws " << ink.ink.name().toStdString();
    }
    chip->setEnabled(true);
    // The chip was checked while disabled; it is unchecked here, so the full white is tested on a
    // plain enabled chip.
    chip->setChecked(false);
    QApplication::processEvents();
    EXPECT_TRUE(testing::closeTo(testing::inkOf(testing::seenOf(chip)).ink, Qt::white, 12)) << "enabled: white";
  }
}

TEST(RecordingNowFlag, IsTrueWhileAnyOwnerRecords) {
  // Owners are known by address, so two locals are enough; their values are never used.
  int a = 0;
  int b = 0;
  QSignalSpy changes(&RecordingNow::camera(), &BoolNotifier::changed);
  RecordingNow::set(&a, false);  // a page closed without recording
  EXPECT_FALSE(RecordingNow::camera().value());
  // Turning off an owner that was never on changes nothing, so no signal is sent.
  EXPECT_EQ(changes.count(), 0);
  RecordingNow::set(&a, true);
  RecordingNow::set(&b, true);
  RecordingNow::set(&a, false);
  EXPECT_TRUE(RecordingNow::camera().value());
  RecordingNow::set(&b, false);
  EXPECT_FALSE(RecordingNow::camera().value());
  // One change when the first owner starts and one when the last stops. The second owner's start
  // and the first one's stop leave the flag true and send nothing.
  EXPECT_EQ(changes.count(), 2);
  // Twice on, once off: nobody records.
  RecordingNow::set(&a, true);
  // An owner is either recording or not; repeated calls do not add up, so a single false is enough
  // to clear it.
  RecordingNow::set(&a, true);
  RecordingNow::set(&a, false);
  EXPECT_FALSE(RecordingNow::camera().value());
}

TEST(MonthAt, NamesTheEntryAtTheFraction) {
  // An empty list has no entry to name, whatever the fraction.
  EXPECT_EQ(monthAt({}, 0.5), std::nullopt);
  const std::vector<QDateTime> dates{QDateTime(QDate(2026, 1, 5), QTime(9, 0)), QDateTime(QDate(2025, 12, 31), QTime(23, 59)),
                                     QDateTime(QDate(2025, 3, 9), QTime(12, 0))};
  struct Case {
    double fraction;
    const char* text;
  };
  // The fraction picks an entry by rounding f x (n - 1). With three dates, 0.24 x 2 = 0.48 gives
  // entry 0, 0.25 x 2 = 0.5 gives entry 1, and 0.75 x 2 = 1.5 gives entry 2.
  const Case cases[] = {{0, "Monday\nJan 5, 2026"},
                        {0.24, "Monday\nJan 5, 2026"},
                        {0.25, "Wednesday\nDec 31, 2025"},  // 0.5 rounds away from zero
                        {0.74, "Wednesday\nDec 31, 2025"},
                        {0.75, "Sunday\nMar 9, 2025"},
                        {1, "Sunday\nMar 9, 2025"}};
  for (const Case& c : cases) EXPECT_EQ(monthAt(dates, c.fraction), QString::fromUtf8(c.text)) << c.fraction;
  // With one date the factor is 0, so each fraction names that date.
  EXPECT_EQ(monthAt({dates[0]}, 0.7), QStringLiteral("Monday\nJan 5, 2026"));
}

}  // namespace
}  // namespace kelvo
