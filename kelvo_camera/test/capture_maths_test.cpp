/*
 * Checks the camera's arithmetic and wording without opening a camera: the recording clock, the
 * countdown, the selfie light's colour and stored values, the shape of the hole in the white bars,
 * and the slider's texts. Expected values are worked out by hand or from a formula beside the
 * call. Only the light's store test touches a file, in a scratch folder of its own.
 */
#include "services/recording_clock.h"
#include "services/selfie_light.h"
#include "services/white_bars_geometry.h"
#include "ui/light_slider.h"

#include "preferences.h"
#include "test_support.h"

#include <gtest/gtest.h>

#include <cmath>

namespace kelvo {
namespace {

using testing::run;

TEST(RecordingClock, ReadsMinutesAndSecondsThenHours) {
  // Part seconds are cut off, so 999 ms still reads 00:00. Hours appear only when needed and
  // without padding: 3,723,000 ms is 3,723 s, or 1:02:03. A missing or negative time reads as
  // zero.
  const struct {
    std::optional<std::int64_t> ms;
    const char* text;
  } cases[] = {
      {std::nullopt, "00:00"}, {0, "00:00"},          {999, "00:00"},       {59'000, "00:59"},
      {61'000, "01:01"},       {3'599'000, "59:59"}, {3'723'000, "1:02:03"}, {3'660'000, "1:01:00"},
      {36'000'000, "10:00:00"}, {-5000, "00:00"},
  };
  for (const auto& c : cases) EXPECT_EQ(recordingClock(c.ms), QString::fromLatin1(c.text)) << c.text;
}

TEST(Countdown, ShowsThreeTwoOneThenStarts) {
  EXPECT_EQ(countdownAfterTick(3), 2);
  EXPECT_EQ(countdownAfterTick(2), 1);
  // The step after 1 is no countdown at all, not 0, and an ended countdown stays ended.
  EXPECT_EQ(countdownAfterTick(1), std::nullopt);
  EXPECT_EQ(countdownAfterTick(std::nullopt), std::nullopt);
  EXPECT_EQ(countdownAfterTick(0), std::nullopt);
}

TEST(SelfieLightColour, BlendsTowardsWarmOrCool) {
  // Tone runs from -1 (warm) to 1 (cool) with white at 0, and is clamped, so 5 gives full cool.
  // Channels are rounded: halfway from 255 to 218 is 236.5, giving 237.
  const struct {
    double tone;
    QRgb colour;
  } cases[] = {
      {0, 0xFFFFFFFF}, {1, SelfieLight::kCool}, {-1, SelfieLight::kWarm}, {5, SelfieLight::kCool},
      {-0.5, qRgba(255, 212, 171, 255)},  // halfway to 0xFFFFA957
      {0.5, qRgba(228, 237, 255, 255)},   // halfway to 0xFFC9DAFF
  };
  for (const auto& c : cases) EXPECT_EQ(SelfieLight::colour(c.tone).rgba(), c.colour) << c.tone;
}

TEST(SelfieLightStore, DefaultsClampsAndWritesAllThree) {
  testing::ScratchFolder folder;
  Preferences store(folder.file("prefs.json"));
  EXPECT_EQ(run(SelfieLight::load(&store)), (LightSetting{1, 1, -0.55}));

  // Written past save() to put out-of-range values in the store. On loading, the level 3 becomes
  // 1, the tone -7 becomes -1, and the last level 0 becomes 0.01, so switching the light back on
  // never restores darkness.
  run(store.setDouble("camera.lightLevel", 3));
  run(store.setDouble("camera.lightLast", 0));
  run(store.setDouble("camera.lightTone", -7));
  EXPECT_EQ(run(SelfieLight::load(&store)), (LightSetting{1, 0.01, -1}));

  run(SelfieLight::save({0, 0.4, 0.25}, &store));
  // A second store on the same file shows that the values were written out, not just held in
  // memory.
  Preferences reread(folder.file("prefs.json"));
  EXPECT_EQ(run(SelfieLight::load(&reread)), (LightSetting{0, 0.4, 0.25}));
}

TEST(WhiteBars, ShownAreaOfEllipsesInsideAndAcrossTheArea) {
  const QSizeF area(200, 100);
  EXPECT_DOUBLE_EQ(WhiteBarsGeometry::shownArea(area, QSizeF(0, 50)), 0);
  EXPECT_NEAR(WhiteBarsGeometry::shownArea(area, QSizeF(80, 60)), M_PI * 40 * 30, 1e-6);  // wholly inside
  EXPECT_NEAR(WhiteBarsGeometry::shownArea(area, QSizeF(4000, 4000)), 200 * 100, 1e-6);   // covers the area
  // A circle as tall as twice the area: the band across its middle.
  const double shown = WhiteBarsGeometry::shownArea(QSizeF(1000, 100), QSizeF(200, 200));
  // The circle has radius 100 and the area keeps the band from -50 to 50 around its middle.
  // Integrating the chord 2·sqrt(100² - y²) over that band gives this formula, about 19,132.
  const double expected = 2 * (50 * std::sqrt(100.0 * 100 - 50 * 50) + 100.0 * 100 * std::asin(0.5));
  EXPECT_NEAR(shown, expected, 1e-6);
}

TEST(WhiteBars, LevelMovesTheHoleFromTheCornersEllipseToHalfTheArea) {
  const QSizeF area(800, 600);
  const QSizeF preview(800, 600);  // fills the area; its height counts as 450
  const double half = 800 * 600 / 2.0;
  const QRectF full = WhiteBarsGeometry::hole(area, preview, 1);
  EXPECT_NEAR(WhiteBarsGeometry::shownArea(area, full.size()), half, 1e-3);
  EXPECT_EQ(full.center(), QPointF(400, 300));

  // Lowering the level must widen the hole strictly at each step, starting from half the area at
  // level 1.
  double lastShown = half;
  for (double level : {0.75, 0.5, 0.25, 0.0}) {
    const QRectF hole = WhiteBarsGeometry::hole(area, preview, level);
    const double shown = WhiteBarsGeometry::shownArea(area, hole.size());
    EXPECT_GT(shown, lastShown) << level;
    lastShown = shown;
  }
  const QRectF corners = WhiteBarsGeometry::hole(area, preview, 0);
  // An ellipse through a rectangle's corners is the square root of 2 times as wide and high as the
  // rectangle: here about 1131 by 636 for 800 by 450.
  EXPECT_NEAR(corners.width(), 800 * std::sqrt(2.0), 1e-6);
  EXPECT_NEAR(corners.height(), 450 * std::sqrt(2.0), 1e-6);

  // A small preview: half the area stays clear at every level.
  for (double level : {0.0, 0.5, 1.0}) {
    // The ellipse round a 100 by 80 preview covers at most about 12,566, far below half the area,
    // 240,000, so the half sets the size at every level.
    const QRectF hole = WhiteBarsGeometry::hole(area, QSizeF(100, 80), level);
    EXPECT_NEAR(WhiteBarsGeometry::shownArea(area, hole.size()), half, 1e-3) << level;
  }
}

TEST(LightSliderTexts, ReadLevelAndTone) {
  EXPECT_EQ(LightSlider::levelText(0), "Selfie light off");
  EXPECT_EQ(LightSlider::levelText(0.456), "Selfie light 46%");
  EXPECT_EQ(LightSlider::toneText(0.03), "Light tone white");
  EXPECT_EQ(LightSlider::toneText(-0.5), "Light tone warm 50%");
  EXPECT_EQ(LightSlider::toneText(0.8), "Light tone cool 80%");
  // Tones close to zero snap to exactly 0 from either side, which makes white easy to hit; 0.2 is
  // far enough away to pass unchanged.
  EXPECT_EQ(LightSlider::snapTone(0.03), 0);
  EXPECT_EQ(LightSlider::snapTone(-0.049), 0);
  EXPECT_EQ(LightSlider::snapTone(0.2), 0.2);
}

}  // namespace
}  // namespace kelvo
