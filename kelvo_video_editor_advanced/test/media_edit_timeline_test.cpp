// The timeline offscreen: its geometry, taps, drags of bars, boxes and
// edges through real mouse events, and the zoom row.
#include "ui/media_edit_timeline.h"

#include "edit_tracks.h"
#include "qt_printers.h"
#include "test_support.h"

#include "icon_button.h"
#include "look/theme.h"
#include "theme_controller.h"

#include <QApplication>
#include <QMouseEvent>
#include <QSlider>
#include <QTest>

#include <gtest/gtest.h>

namespace kelvo {
namespace {

using kelvo::testing::track;

class TimelineTest : public ::testing::Test {
 protected:
  TimelineTest() { ThemeController::instance().setThemes(AppTheme::light(), AppTheme::dark()); }

  // Shows a timeline whose rebuilds are counted.
  MediaEditTimeline& show() {
    timeline = std::make_unique<MediaEditTimeline>(&project, &selection, &view,
                                                   TimelineHooks{.rebuild =
                                                                     [this](const std::function<void()>& step) {
                                                                       // The step makes the actual change to the project,
                                                                       // so the hook has to run it; a hook that only
                                                                       // counted would leave the drags without effect.
                                                                       step();
                                                                       ++rebuilds;
                                                                     },
                                                                 .seek = [this](double t) { seeks.push_back(t); }});
    timeline->resize(800, 400);
    timeline->show();
    EXPECT_TRUE(QTest::qWaitForWindowExposed(timeline.get()));
    return *timeline;
  }

  void mouse(QEvent::Type type, QPointF at, Qt::MouseButtons buttons = Qt::LeftButton) {
    TimelineCanvas* canvas = timeline->canvas();
    // The changed button is the left one in each event, while `buttons` tells what is still held.
    // A release therefore passes NoButton.
    QMouseEvent event(type, at, canvas->mapToGlobal(at), Qt::LeftButton, buttons, Qt::NoModifier);
    QApplication::sendEvent(canvas, &event);
  }

  // A press at `from`, moves in `steps` equal parts of `by` and a release.
  void drag(QPointF from, QPointF by, int steps = 4) {
    mouse(QEvent::MouseButtonPress, from);
    // Each position is measured from the press, so rounding does not add up and the last move
    // lands exactly on `from + by`. A drag of 400 pixels in 4 steps visits 100, 200, 300 and 400.
    for (int i = 1; i <= steps; ++i) mouse(QEvent::MouseMove, from + by * (double(i) / steps));
    mouse(QEvent::MouseButtonRelease, from + by, Qt::NoButton);
  }

  void click(QPointF at) {
    mouse(QEvent::MouseButtonPress, at);
    mouse(QEvent::MouseButtonRelease, at, Qt::NoButton);
  }

  // The timeline gets pointers to these three. They are declared before it, so they are destroyed
  // after it.
  EditProject project;
  EditSelection selection;
  TimelineView view;
  int rebuilds = 0;
  std::vector<double> seeks;
  std::unique_ptr<MediaEditTimeline> timeline;
};

TEST_F(TimelineTest, GeometryStartsAtTheGutter) {
  project.video = track(TrackKind::video, 12, 10);
  TrackRef shortSound = track(TrackKind::audio, 12, 0.3);
  project.audio.push_back(shortSound);
  project.cuts = {{14, 15}};
  TimelineCanvas* canvas = show().canvas();
  // The earliest start, 12, is the view origin and sits at x = 96, with 40 pixels to a second: 10
  // s make 400 pixels. The sound would be 0.3 x 40 = 12 pixels wide and is widened to 24.
  EXPECT_EQ(canvas->barRect(*project.video), QRectF(96, 32, 400, 44));
  EXPECT_EQ(canvas->barRect(*shortSound), QRectF(96, 84, 24, 44)) << "never narrower than 24";
  // The cut starts 2 s after the origin, 96 + 2 x 40 = 176, and spans both 52-pixel rows.
  EXPECT_EQ(canvas->cutRect(0), QRectF(176, 28, 40, 2 * 52 + 8));
  // The canvas is as large as its content needs, 656 x 140 here, but never smaller than the size
  // passed in.
  EXPECT_EQ(canvas->contentSize(QSize(100, 50)), QSize(400 + 96 + 160, 2 * 52 + 36));
  EXPECT_EQ(canvas->contentSize(QSize(1000, 500)), QSize(1000, 500));
  EXPECT_DOUBLE_EQ(view.viewportWidth, timeline->viewport()->width());
}

TEST_F(TimelineTest, TapsSelectAndTheRulerSeeks) {
  project.video = track(TrackKind::video, 0, 10);
  project.cuts = {{4, 6}};
  TimelineCanvas* canvas = show().canvas();
  // The tap lands 10 pixels into the bar, well left of the cut, which begins at 96 + 4 x 40 = 256
  // and would take the tap itself.
  click(canvas->barRect(*project.video).topLeft() + QPointF(10, 10));
  EXPECT_EQ(selection.track, project.video);
  click(canvas->cutRect(0).center());
  EXPECT_EQ(selection.cut, 0);
  // Tapping a cut drops the selected track, unlike dragging one, which keeps it.
  EXPECT_FALSE(selection.track);
  mouse(QEvent::MouseButtonPress, QPointF(96 + 80, 10));
  mouse(QEvent::MouseMove, QPointF(96 + 120, 10));
  mouse(QEvent::MouseButtonRelease, QPointF(96 + 120, 10), Qt::NoButton);
  // Both the press and the move seek, at 80 / 40 = 2 s and 120 / 40 = 3 s. The release adds no
  // third seek.
  EXPECT_EQ(seeks, (std::vector<double>{2, 3}));
}

TEST_F(TimelineTest, DraggingASoundLeftStopsAtTheGutterAndTheViewFollowsAfter) {
  project.video = track(TrackKind::video, 0, 10);
  TrackRef sound = track(TrackKind::audio, 2, 4);
  project.audio.push_back(sound);
  TimelineCanvas* canvas = show().canvas();
  const QPointF grip = canvas->barRect(*sound).center();
  mouse(QEvent::MouseButtonPress, grip);
  // The moves add up to 480 pixels, or 12 s, which would put the sound at -10 without the limit.
  for (int i = 1; i <= 8; ++i) mouse(QEvent::MouseMove, grip - QPointF(60.0 * i, 0));
  EXPECT_TRUE(view.dragging);
  EXPECT_EQ(view.frozenOrigin, 0.0);
  EXPECT_DOUBLE_EQ(sound->start, -96.0 / 40) << "up to the gutter's left edge";
  // The origin is held during the drag. If it followed the sound, the pixels under the pointer
  // would change their meaning with each move.
  EXPECT_EQ(canvas->viewOrigin(), 0) << "frozen while dragging";
  mouse(QEvent::MouseButtonRelease, grip - QPointF(480, 0), Qt::NoButton);
  EXPECT_FALSE(view.dragging);
  EXPECT_FALSE(view.frozenOrigin);
  // After the release the origin becomes the new earliest start, -2.4, so the bar is drawn at the
  // gutter again.
  EXPECT_DOUBLE_EQ(canvas->viewOrigin(), -2.4);
  EXPECT_EQ(canvas->barRect(*sound).left(), 96);
  EXPECT_EQ(selection.track, sound);
}

TEST_F(TimelineTest, DraggingTheVideoMovesItsLinkedSoundOnly) {
  project.video = track(TrackKind::video, 0, 10);
  // The link made by addVideoSound decides what moves along, not the start time: both sounds begin
  // at 0, yet just this one follows the 80 / 40 = 2 s.
  TrackRef own = project.addVideoSound(*project.video);
  TrackRef other = track(TrackKind::audio, 0, 5);
  project.audio.push_back(other);
  TimelineCanvas* canvas = show().canvas();
  drag(canvas->barRect(*project.video).center(), QPointF(80, 0));
  EXPECT_DOUBLE_EQ(project.video->start, 2);
  EXPECT_DOUBLE_EQ(own->start, 2);
  EXPECT_EQ(other->start, 0);
}

TEST_F(TimelineTest, TrimBoxesMoveAndTheirEdgesKeepAFifthOfASecond) {
  project.video = track(TrackKind::video, 0, 20);
  project.cuts = {{4, 8}};
  TimelineCanvas* canvas = show().canvas();
  // 400 pixels are 10 s, far past the end, so the left edge stops at 8 - 0.2 = 7.8.
  drag(canvas->leftHandle(0).center(), QPointF(400, 0));
  EXPECT_DOUBLE_EQ(project.cuts[0].start, 7.8);
  EXPECT_EQ(project.cuts[0].end, 8);
  // The section is already at its shortest, so the right edge cannot go below 7.8 + 0.2 = 8.
  drag(canvas->rightHandle(0).center(), QPointF(-400, 0));
  EXPECT_DOUBLE_EQ(project.cuts[0].end, 8.0);
  project.cuts = {{4, 8}};
  // The cuts were replaced directly in the project, so the canvas has to be told before its
  // handles are asked for again.
  canvas->refresh();
  drag(canvas->rightHandle(0).center(), QPointF(-400, 0));
  EXPECT_DOUBLE_EQ(project.cuts[0].end, 4.2);

  project.cuts = {{4, 8}};
  selection.track = project.video;
  canvas->refresh();
  // A drag by the middle moves both ends together. 10 s to the left would give -6, so the start
  // stops at the origin, 0, and the end at 4.
  drag(canvas->cutRect(0).center(), QPointF(-400, 0));
  EXPECT_EQ(project.cuts[0], (TrimSection{0, 4})) << "never before the view origin, the length kept";
  EXPECT_EQ(selection.cut, 0);
  EXPECT_EQ(selection.track, project.video) << "a dragged box keeps the selected track";
  EXPECT_FALSE(view.dragging);

  // A section ending within 0.2 s of the view origin: its left edge stays.
  project.cuts = {{-3, 0.1}};
  canvas->refresh();
  // The drag asks for 1 s to the right, but the edge may not pass 0.1 - 0.2 = -0.1 nor lie before
  // the origin, 0. No value fits both.
  drag(canvas->leftHandle(0).center() + QPointF(0, 0), QPointF(40, 0));
  EXPECT_EQ(project.cuts[0], (TrimSection{-3, 0.1}));
}

TEST_F(TimelineTest, ZoomRowStepsAndFits) {
  project.video = track(TrackKind::video, 0, 10);
  // No timeline is shown here, so the width that fitting relies on is set by hand. Fitting gives
  // 100 pixels a second, so 10 s fill 1000 of the 1128.
  view.viewportWidth = 1128;
  TimelineZoomRow row(&project, &view, {});
  QTest::mouseClick(row.inButton(), Qt::LeftButton);
  EXPECT_EQ(view.pixelsPerSecond, 60);
  EXPECT_EQ(row.slider()->value(), 60);
  QTest::mouseClick(row.fitButton(), Qt::LeftButton);
  EXPECT_EQ(view.pixelsPerSecond, 100);
  row.slider()->setValue(20);
  EXPECT_EQ(view.pixelsPerSecond, 20);
  // A zoom above the slider's range shows as its maximum, 160, and a step out from 400 also lands
  // on 160.
  view.pixelsPerSecond = 400;
  row.refresh();
  EXPECT_EQ(row.slider()->value(), 160);
  QTest::mouseClick(row.outButton(), Qt::LeftButton);
  EXPECT_EQ(view.pixelsPerSecond, 160);
  EXPECT_EQ(row.inButton()->toolTip(), QStringLiteral("Zoom in"));
}

}  // namespace
}  // namespace kelvo
