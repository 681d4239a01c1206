// The waveform strips' gestures and painting, on real widgets offscreen.
#include "ui/sound_waveform.h"

#include <QImage>
#include <QTest>

#include <gtest/gtest.h>

namespace kelvo {
namespace {

struct Heard {
  std::optional<MsRange> view;
  std::vector<std::optional<MsRange>> selections;
  std::vector<std::int64_t> moves;
};

// A 1000-pixel strip over 0..10 000 ms of a 20 000 ms sound: 10 ms a pixel.
struct Strip {
  Heard heard;
  SoundWaveform waveform{{nullptr, 100, 20000, {0, 10000}, 0, std::nullopt},
                         {.onView = [this](MsRange v) { heard.view = v; },
                          .onSelect = [this](std::optional<MsRange> s) { heard.selections.push_back(s); },
                          .onMove = [this](std::int64_t ms) { heard.moves.push_back(ms); }}};
  Strip() { waveform.resize(1000, 160); }
  void select(std::optional<MsRange> s) {
    SoundStripInputs in = waveform.inputs();
    in.selection = s;
    waveform.setInputs(in);
  }
};

TEST(SoundWaveform, DragSelectsEitherWayAndTheEdgesMove) {
  Strip s;
  s.waveform.dragStart(500);
  s.waveform.dragUpdate(200);
  EXPECT_EQ(s.heard.selections.back(), MsRange(2000, 5000));
  EXPECT_EQ(s.heard.moves.back(), 2000);  // the play line follows the start
  s.waveform.gestureEnd();

  // Within 24 px of the start edge, the end stays fixed.
  s.select(MsRange{2000, 5000});
  s.waveform.dragStart(215);
  s.waveform.dragUpdate(100);
  EXPECT_EQ(s.heard.selections.back(), MsRange(1000, 5000));
  s.waveform.gestureEnd();
  s.select(MsRange{2000, 5000});
  s.waveform.dragStart(490);
  s.waveform.dragUpdate(700);
  EXPECT_EQ(s.heard.selections.back(), MsRange(2000, 7000));
  s.waveform.gestureEnd();

  // A drag that leaves less than 20 ms selects nothing.
  const std::size_t before = s.heard.selections.size();
  s.waveform.dragStart(600);
  s.waveform.dragUpdate(601);
  s.waveform.gestureEnd();
  EXPECT_EQ(s.heard.selections.size(), before + 2);
  EXPECT_EQ(s.heard.selections.back(), std::nullopt);
}

TEST(SoundWaveform, TapWheelAndPinch) {
  Strip s;
  s.waveform.tap(333);
  EXPECT_EQ(s.heard.selections.back(), std::nullopt);
  EXPECT_EQ(s.heard.moves.back(), 3330);

  // The wheel zooms around the pointer: the time under it stays.
  s.waveform.wheel(-120, 250);  // up: in
  ASSERT_TRUE(s.heard.view);
  EXPECT_EQ(s.heard.view->second - s.heard.view->first, 8000);
  EXPECT_EQ(s.heard.view->first + 250 * 8000 / 1000, 2500);
  s.waveform.wheel(120, 0);  // down: out, against the start
  EXPECT_EQ(*s.heard.view, MsRange(0, 12500));

  // Never narrower than 200 ms nor wider than the sound.
  s.waveform.zoomTo(50, 15000, 500);
  EXPECT_EQ(s.heard.view->second - s.heard.view->first, 200);
  s.waveform.zoomTo(90000, 15000, 500);
  EXPECT_EQ(*s.heard.view, MsRange(0, 20000));

  s.waveform.pinchStart(500);
  s.waveform.pinchUpdate(2, 500);
  EXPECT_EQ(*s.heard.view, MsRange(2500, 7500));
}

// Touch on the real widget: one finger drags a selection, two pinch.
TEST(SoundWaveform, TouchDragsAndPinches) {
  Strip s;
  s.waveform.show();
  QPointingDevice* screen = QTest::createTouchDevice();
  QTest::touchEvent(&s.waveform, screen).press(0, QPoint(300, 80));
  QTest::touchEvent(&s.waveform, screen).move(0, QPoint(500, 80));
  QTest::touchEvent(&s.waveform, screen).release(0, QPoint(500, 80));
  ASSERT_FALSE(s.heard.selections.empty());
  EXPECT_EQ(s.heard.selections.back(), MsRange(3000, 5000));

  QTest::touchEvent(&s.waveform, screen).press(0, QPoint(400, 80)).press(1, QPoint(600, 80));
  QTest::touchEvent(&s.waveform, screen).move(0, QPoint(300, 80)).move(1, QPoint(700, 80));
  ASSERT_TRUE(s.heard.view);
  EXPECT_EQ(*s.heard.view, MsRange(2500, 7500)) << "twice the spread: half the width around 5000";
  QTest::touchEvent(&s.waveform, screen).release(0, QPoint(300, 80)).release(1, QPoint(700, 80));

  const std::size_t moves = s.heard.moves.size();
  QTest::touchEvent(&s.waveform, screen).press(0, QPoint(120, 80));
  QTest::touchEvent(&s.waveform, screen).release(0, QPoint(120, 80));
  ASSERT_EQ(s.heard.moves.size(), moves + 1);
  EXPECT_EQ(s.heard.moves.back(), 1200) << "a tap moves the play line";
}

TEST(SoundOverview, TapsCentreTheWindowWithinTheSound) {
  std::optional<MsRange> view;
  SoundOverview overview({nullptr, 100, 20000, {0, 4000}, 0, std::nullopt}, [&](MsRange v) { view = v; });
  overview.resize(1000, 40);
  overview.centreOn(500);
  EXPECT_EQ(*view, MsRange(8000, 12000));
  overview.centreOn(5);
  EXPECT_EQ(*view, MsRange(0, 4000));
  overview.centreOn(995);
  EXPECT_EQ(*view, MsRange(16000, 20000));
}

TEST(SoundWavePainter, ColumnsTakeTheirLoudestPeakAndSilenceShows) {
  auto peaks = std::make_shared<std::vector<float>>(200, 0.0f);
  (*peaks)[150] = 1.0f;  // at 1.5 s
  SoundWavePainter painter{peaks, 100, {0, 2000}, -1, std::nullopt, std::nullopt, Qt::black, Qt::blue, Qt::red, Qt::white};
  // 100 columns over 200 peaks: column 75 holds peak 150.
  QImage image(100, 40, QImage::Format_RGB32);
  image.fill(Qt::white);
  QPainter p(&image);
  painter.paint(p, image.size());
  p.end();
  EXPECT_EQ(image.pixelColor(75, 3), QColor(Qt::black));
  EXPECT_EQ(image.pixelColor(20, 3), QColor(Qt::white));
  EXPECT_TRUE(image.pixelColor(20, 19) == QColor(Qt::black) || image.pixelColor(20, 20) == QColor(Qt::black))
      << "silence still draws a line";

  // Zoomed so far that a column is less than a peak: each still draws its own.
  SoundWavePainter zoomed = painter;
  zoomed.view = {1495, 1505};
  QImage close(100, 40, QImage::Format_RGB32);
  close.fill(Qt::white);
  QPainter q(&close);
  zoomed.paint(q, close.size());
  q.end();
  EXPECT_EQ(close.pixelColor(60, 3), QColor(Qt::black));
  EXPECT_EQ(close.pixelColor(10, 3), QColor(Qt::white));

  EXPECT_FALSE(painter.shouldRepaint(painter));
  SoundWavePainter samePeaksCopied = painter;
  samePeaksCopied.peaks = std::make_shared<std::vector<float>>(*peaks);
  EXPECT_TRUE(painter.shouldRepaint(samePeaksCopied)) << "peaks compare by identity";
}

}  // namespace
}  // namespace kelvo
