// The track sheet, the photo length dialog and the crop overlay as real
// widgets offscreen.
#include "ui/crop_overlay.h"
#include "ui/number_field.h"
#include "ui/photo_length_dialog.h"
#include "ui/track_edit_sheet.h"

#include "edit_tracks.h"
#include "kit_window.h"
#include "qt_printers.h"
#include "test_support.h"

#include "controls/value_slider.h"
#include "dialogs/sheets.h"
#include "icon_button.h"

#include <QApplication>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPushButton>
#include <QRadioButton>
#include <QSlider>
#include <QTest>

#include <gtest/gtest.h>

#include <cmath>

namespace kelvo {
namespace {

using kelvo::testing::run;

using Window = kelvo::testing::KitWindow;
using kelvo::testing::track;

// Clearing and typing each raise their own text change, so the sheet recalculates after every key.
// "1,5" passes through an empty field, "1" and "1," before it is complete; the tests check just
// the final state.
void type(NumberField* field, const QString& text) {
  field->field()->clear();
  QTest::keyClicks(field->field(), text);
}

// An unreadable text gives an empty optional instead of 0, so callers can tell "no number" from
// zero. Words that a C++ number parser may accept, such as "inf" and "nan", count as unreadable
// too.
TEST(NumberReading, TrimsAndTakesCommas) {
  EXPECT_EQ(readNumber(QStringLiteral(" 1,5 ")), 1.5);
  EXPECT_EQ(readNumber(QStringLiteral("12")), 12);
  EXPECT_FALSE(readNumber(QStringLiteral("abc")));
  EXPECT_FALSE(readNumber(QString()));
  EXPECT_FALSE(readNumber(QStringLiteral("inf")));
  EXPECT_FALSE(readNumber(QStringLiteral("nan")));
  EXPECT_EQ(oneDecimal(10.34), QStringLiteral("10.3"));
  // -0.01 rounds to zero at one decimal, and the zero must lose its minus sign.
  EXPECT_EQ(oneDecimal(-0.01), QStringLiteral("0.0"));
}

// The second argument is the origin taken off the times shown. Start is 12.34 - 2 = 10.34, shown
// as 10.3, and End is 20.34 - 2 = 18.34, shown as 18.3. Length is a duration, so the origin leaves
// it at 8.0.
TEST(TrackEditSheetScreen, FieldsAreRelativeToTheOriginAndCoupled) {
  EditProject project;
  TrackRef video = track(TrackKind::video, 12.34, 8);
  project.video = video;
  TrackEditSheet sheet(video, 2, &project, {});
  EXPECT_EQ(sheet.startField()->field()->text(), QStringLiteral("10.3"));
  EXPECT_EQ(sheet.endField()->field()->text(), QStringLiteral("18.3"));
  EXPECT_EQ(sheet.lengthField()->field()->text(), QStringLiteral("8.0"));
  EXPECT_EQ(sheet.title()->accessibleName(), QStringLiteral("Beach"));

  // A new start keeps the length and moves the end: 1.5 + 8 = 9.5. A new length keeps the start
  // and also moves the end: 1.5 + 3 = 4.5. A new end keeps the start and changes the length.
  type(sheet.startField(), QStringLiteral("1,5"));
  EXPECT_EQ(sheet.endField()->field()->text(), QStringLiteral("9.5"));
  type(sheet.lengthField(), QStringLiteral("3"));
  EXPECT_EQ(sheet.endField()->field()->text(), QStringLiteral("4.5"));
  // 1.55 - 1.5 leaves 0.05 s, so Length shows the 0.2 s minimum while End keeps the text as typed.
  type(sheet.endField(), QStringLiteral("1.55"));
  EXPECT_EQ(sheet.lengthField()->field()->text(), QStringLiteral("0.2")) << "a 0.05 s gap still gives 0.2";
  // An unreadable start leaves End as it was, so a half-typed value does not disturb the other
  // fields.
  type(sheet.startField(), QStringLiteral("abc"));
  EXPECT_EQ(sheet.endField()->field()->text(), QStringLiteral("1.55"));
  // With no readable start the sum falls back on the track's start relative to the origin: 10.34 +
  // 2 = 12.34, shown as 12.3.
  type(sheet.lengthField(), QStringLiteral("2"));
  EXPECT_EQ(sheet.endField()->field()->text(), QStringLiteral("12.3")) << "Start unread: the track's own start";

  // An empty field answers with no start at all, which the caller can tell from a start of 0.
  // Length and level are still given, so one unreadable field does not spoil the rest of the
  // answer.
  sheet.startField()->field()->clear();
  const TrackEditResult done = sheet.answer(QStringLiteral("done"));
  EXPECT_FALSE(done.start);
  EXPECT_EQ(done.length, 2);
  EXPECT_EQ(done.level, 1);
  EXPECT_NE(sheet.findChild<QLabel*>(), nullptr);
  EXPECT_EQ(sheet.editorButton()->text(), QStringLiteral("Edit the video (text, captions, crop, trim)…"));
  // The main video has no layer, so the layer line is not created and its accessor returns null.
  // Check it before use.
  EXPECT_EQ(sheet.layerText(), nullptr);
}

TEST(TrackEditSheetScreen, VolumeShowsMutedIconAndPercentages) {
  EditProject project;
  TrackRef sound = track(TrackKind::audio, 0, 4);
  sound->volume = 0;
  project.audio.push_back(sound);
  TrackEditSheet silent(sound, 0, &project, {});
  EXPECT_EQ(silent.levelIcon()->objectName(), QStringLiteral("volume_off"));
  EXPECT_EQ(silent.levelText()->text(), QStringLiteral("0%"));
  // The slider holds whole steps of 1/40. A sound reaches volume 2, hence 80 steps, and a value of
  // 30 means 30 / 40 = 0.75.
  EXPECT_EQ(silent.slider()->slider()->maximum(), 80);
  silent.slider()->slider()->setValue(30);
  EXPECT_DOUBLE_EQ(silent.level(), 0.75);
  EXPECT_EQ(silent.levelText()->text(), QStringLiteral("75%"));
  EXPECT_EQ(silent.levelIcon()->objectName(), QStringLiteral("volume_up"));
  EXPECT_EQ(silent.editorButton()->text(), QStringLiteral("Edit the sound…"));

  // Volume 2 is the top of the range, 80 steps or 200%. The sheet's own text and the slider's
  // label must agree on it.
  sound->volume = 2;
  TrackEditSheet loud(sound, 0, &project, {});
  EXPECT_EQ(loud.levelText()->text(), QStringLiteral("200%"));
  EXPECT_EQ(loud.slider()->labelText(), QStringLiteral("200%"));
}

// The layer buttons write to the tracks straight away, unlike the time fields, whose values wait
// for the sheet's answer.
TEST(TrackEditSheetScreen, LayerButtonsMoveTheLayerAtOnce) {
  EditProject project;
  project.video = track(TrackKind::video, 0, 10);
  TrackRef alone = track(TrackKind::video, 1, 2);
  alone->isStill = true;
  alone->layer = 1;
  project.overlays.push_back(alone);
  {
    // A single overlay has nothing to change places with, so both buttons are off. Its level is an
    // opacity, which ends at 1 and so needs 40 slider steps where a volume has 80.
    TrackEditSheet sheet(alone, 0, &project, {});
    EXPECT_EQ(sheet.layerText()->text(), QStringLiteral("Layer #1 of 1  ·  higher shows on top"));
    EXPECT_FALSE(sheet.lowerButton()->isEnabled());
    EXPECT_FALSE(sheet.higherButton()->isEnabled());
    EXPECT_EQ(sheet.levelIcon()->objectName(), QStringLiteral("opacity"));
    EXPECT_EQ(sheet.slider()->slider()->maximum(), 40);
    EXPECT_EQ(sheet.editorButton()->text(), QStringLiteral("Edit the photo…"));
  }
  TrackRef other = track(TrackKind::video, 0, 2);
  other->isStill = true;
  // The gap between layers 1 and 4 is deliberate: it shows that a move swaps the two layer numbers
  // and does not add one.
  other->layer = 4;
  project.overlays.push_back(other);
  int changes = 0;
  TrackEditSheet sheet(alone, 0, &project, [&] { ++changes; });
  EXPECT_EQ(sheet.title()->accessibleName(), QStringLiteral("Photo layer #1: Beach"));
  EXPECT_TRUE(sheet.higherButton()->isEnabled());
  EXPECT_FALSE(sheet.lowerButton()->isEnabled());
  EXPECT_EQ(sheet.higherButton()->toolTip(), QStringLiteral("Higher (on top of the next)"));
  // One click swaps the numbers, so 1 and 4 become 4 and 1, and the callback runs once for the
  // whole swap, not once per track.
  QTest::mouseClick(sheet.higherButton(), Qt::LeftButton);
  EXPECT_EQ(alone->layer, 4);
  EXPECT_EQ(other->layer, 1);
  EXPECT_EQ(changes, 1);
  EXPECT_EQ(sheet.title()->accessibleName(), QStringLiteral("Photo layer #4: Beach"));
  // The number after # is the layer value and the last number counts the overlays, so "#4 of 2" is
  // expected when layer numbers have gaps.
  EXPECT_EQ(sheet.layerText()->text(), QStringLiteral("Layer #4 of 2  ·  higher shows on top"));
  // The title, the layer text and both buttons are brought up to date in the open sheet, without
  // building it again.
  EXPECT_FALSE(sheet.higherButton()->isEnabled());
  EXPECT_TRUE(sheet.lowerButton()->isEnabled());
}

TEST(TrackEditSheetScreen, OpensAsASheetAndAnswersDoneEditorOrNothing) {
  Window w;
  EditProject project;
  TrackRef video = track(TrackKind::video, 0, 8);
  project.video = video;
  // Looks the sheet up afresh on each call, because each showTrackEditSheet puts up a new one and
  // a kept pointer would refer to the old. Gives null when the top widget is not a sheet surface
  // holding a track sheet.
  const auto sheetOf = [&] {
    auto* surface = qobject_cast<KelvoSheetSurface*>(w.top());
    return surface != nullptr ? qobject_cast<TrackEditSheet*>(surface->content()) : nullptr;
  };

  // The sheet is already up when the call returns, before the task is awaited. That lets the test
  // click first and collect the answer with run() afterwards.
  auto done = showTrackEditSheet(w.page(), video, 0, &project, {});
  ASSERT_NE(sheetOf(), nullptr);
  EXPECT_TRUE(qobject_cast<KelvoSheetSurface*>(w.top())->hasDragHandle());
  type(sheetOf()->lengthField(), QStringLiteral("5"));
  QTest::mouseClick(sheetOf()->doneButton(), Qt::LeftButton);
  const std::optional<TrackEditResult> answer = run(std::move(done));
  ASSERT_TRUE(answer);
  EXPECT_EQ(answer->result, QStringLiteral("done"));
  EXPECT_EQ(answer->length, 5);
  // The start was never touched, yet Done still reports it: the answer carries each readable
  // field, not just the changed ones.
  EXPECT_EQ(answer->start, 0);

  auto editor = showTrackEditSheet(w.page(), video, 0, &project, {});
  QTest::mouseClick(sheetOf()->editorButton(), Qt::LeftButton);
  EXPECT_EQ(run(std::move(editor))->result, QStringLiteral("editor"));

  auto cancelled = showTrackEditSheet(w.page(), video, 0, &project, {});
  QTest::mouseClick(sheetOf()->cancelButton(), Qt::LeftButton);
  // Cancel gives an empty optional, not a result with another name, so callers must test the
  // answer before reading it.
  EXPECT_FALSE(run(std::move(cancelled)));
  // Done was pressed with a length of 5 earlier on, and the track still has 8. Applying the answer
  // is the caller's task.
  EXPECT_EQ(video->length, 8) << "the sheet never changes the track";
}

TEST(PhotoLengthDialogScreen, SecondsMustLieWithinBounds) {
  PhotoLengthDialog dialog(1, QStringLiteral("the video"));
  EXPECT_EQ(dialog.secondsField()->field()->text(), QStringLiteral("5"));
  EXPECT_EQ(dialog.secondsField()->field()->selectedText(), QStringLiteral("5"));
  EXPECT_EQ(dialog.answer(), 5);
  // With a first argument of 1 there is no label named Subtitle; the next test passes 3 and finds
  // one.
  EXPECT_EQ(dialog.findChild<QLabel*>(QStringLiteral("Subtitle")), nullptr);
  struct Case {
    const char* text;
    // An empty optional marks a refused text. Both bounds are allowed themselves: 0.2 and 14400
    // pass, while 0.1 and 14401 do not.
    std::optional<double> answer;
  } cases[] = {{"0.1", std::nullopt}, {"14401", std::nullopt}, {"abc", std::nullopt}, {"", std::nullopt},
               {"14400", 14400},      {"0.2", 0.2},            {"2,5", 2.5}};
  for (const Case& c : cases) {
    dialog.secondsField()->field()->setText(QString::fromUtf8(c.text));
    EXPECT_EQ(dialog.answer(), c.answer) << c.text;
    // The Next button and the error line follow the same check as the answer, so Next can never be
    // pressed on a text that has no answer.
    EXPECT_EQ(dialog.nextButton()->isEnabled(), c.answer.has_value()) << c.text;
    EXPECT_EQ(dialog.errorLabel()->isHidden(), c.answer.has_value()) << c.text;
  }
  EXPECT_EQ(dialog.errorLabel()->text(), QStringLiteral("Use 0.2 to 14400."));
  // A refused text goes in first, so that choosing "until the end" has an error to clear. That
  // choice makes the field irrelevant: it is disabled, its text is no longer checked and the
  // answer is -1.
  dialog.secondsField()->field()->setText(QStringLiteral("0.1"));
  dialog.untilChoice()->setChecked(true);
  EXPECT_FALSE(dialog.secondsField()->field()->isEnabled());
  EXPECT_TRUE(dialog.errorLabel()->isHidden());
  EXPECT_TRUE(dialog.nextButton()->isEnabled());
  EXPECT_EQ(dialog.answer(), -1.0);
  EXPECT_EQ(dialog.untilChoice()->text(), QStringLiteral("Until the end of the video"));
}

TEST(PhotoLengthDialogScreen, AnswersThroughNextEnterOrNothing) {
  Window w;
  // Resolved on every use, since each question opens a new dialog on top of the window.
  const auto dialogOf = [&] { return qobject_cast<PhotoLengthDialog*>(w.top()); };

  auto asking = askPhotoLength(w.page(), 3, QStringLiteral("the sound"));
  ASSERT_NE(dialogOf(), nullptr);
  EXPECT_NE(dialogOf()->findChild<QLabel*>(QStringLiteral("Subtitle")), nullptr);
  dialogOf()->untilChoice()->setChecked(true);
  QTest::mouseClick(dialogOf()->nextButton(), Qt::LeftButton);
  EXPECT_EQ(run(std::move(asking)), -1.0);

  // The field has the keyboard with its "5" selected: typing replaces it.
  QApplication::setActiveWindow(w.page()->window());
  auto typed = askPhotoLength(w.page(), 1, QStringLiteral("the video"));
  QLineEdit* field = dialogOf()->secondsField()->field();
  EXPECT_TRUE(field->hasFocus());
  EXPECT_EQ(field->selectedText(), QStringLiteral("5"));
  // The keys go to whatever widget has the focus instead of to the field by name, so the test
  // fails if the dialog opens without giving its field the keyboard.
  QTest::keyClicks(QApplication::focusWidget(), QStringLiteral("2.5"));
  EXPECT_EQ(field->text(), QStringLiteral("2.5"));
  // Return in the field answers just as Next does, with the number typed.
  QTest::keyClick(field, Qt::Key_Return);
  EXPECT_EQ(run(std::move(typed)), 2.5);

  auto cancelled = askPhotoLength(w.page(), 1, QStringLiteral("the video"));
  QTest::mouseClick(dialogOf()->cancelButton(), Qt::LeftButton);
  EXPECT_EQ(run(std::move(cancelled)), std::nullopt);
}

TEST(CropOverlayGeometry, PictureBoxKeepsTheAspectCentred) {
  // At full width the height is 400 x 9 / 16 = 225, which leaves (400 - 225) / 2 = 87.5 above and
  // below. The upright picture is the same sum with the sides exchanged.
  EXPECT_EQ(pictureBox(QSizeF(400, 400), 16.0 / 9), QRectF(0, 87.5, 400, 225));
  EXPECT_EQ(pictureBox(QSizeF(400, 400), 9.0 / 16), QRectF(87.5, 0, 225, 400));
  // An aspect of 0 cannot be divided by, so the whole area serves as the box.
  EXPECT_EQ(pictureBox(QSizeF(400, 300), 0), QRectF(0, 0, 400, 300));
  // Fractions are scaled by the box and then shifted by its corner: x = 0.25 x 400 = 100 and y =
  // 87.5 + 0.5 x 225 = 200.
  EXPECT_EQ(cropOnScreen({0.25, 0.5, 0.75, 1}, QRectF(0, 87.5, 400, 225)), QRectF(100, 200, 200, 112.5));
}

TEST(CropOverlayGeometry, DragsAreClampedInsideThePicture) {
  const CropRect full{0, 0, 1, 1};
  // Offsets are fractions of the picture, so 5 is far outside. The corner stops 0.05 short of the
  // opposite one, at 1 - 0.05 = 0.95, and the other two edges stay put.
  const CropRect small = dragCorner(full, CropCorner::topLeft, 5, 5);
  EXPECT_DOUBLE_EQ(small.left, 0.95);
  EXPECT_DOUBLE_EQ(small.top, 0.95);
  EXPECT_EQ(small.right, 1);
  EXPECT_EQ(small.bottom, 1);
  EXPECT_TRUE(small.isUsable());
  const CropRect inner{0.2, 0.2, 0.6, 0.6};
  EXPECT_EQ(dragCorner(inner, CropCorner::bottomRight, 3, 3), (CropRect{0.2, 0.2, 1, 1}));
  EXPECT_EQ(dragCorner(inner, CropCorner::topRight, 0.1, -0.1), (CropRect{0.2, 0.1, 0.7, 0.6}));
  // The left edge stops at the picture's side, 0, while the bottom edge stops 0.05 below the top:
  // 0.2 + 0.05 = 0.25.
  EXPECT_EQ(dragCorner(inner, CropCorner::bottomLeft, -1, -1), (CropRect{0, 0.2, 0.6, 0.25}));
  // A rectangle narrower than allowed never meets an empty range.
  const CropRect thin{0.01, 0.01, 0.03, 0.03};
  // The rectangle is 0.02 wide, so the left edge's upper limit would be 0.03 - 0.05 = -0.02, below
  // its lower limit of 0. std::clamp is undefined for such a range; here the lower limit wins.
  const CropRect fixed = dragCorner(thin, CropCorner::topLeft, 0, 0);
  EXPECT_EQ(fixed.left, 0);
  EXPECT_EQ(fixed.top, 0);
}

TEST(CropOverlayScreen, GripsSitOnTheCornersAndDragsReportNewRectangles) {
  std::vector<CropRect> proposed;
  CropOverlay overlay({0, 0, 1, 1}, 16.0 / 9, [&](CropRect crop) { proposed.push_back(crop); });
  overlay.resize(400, 400);
  overlay.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&overlay));
  // The picture keeps half a grip clear of each side: 372 x 209.25 at (14, 95.375).
  EXPECT_EQ(overlay.box(), QRectF(14, 95.375, 372, 209.25));
  const auto& grips = overlay.grips();
  EXPECT_EQ(grips[0]->geometry(), QRect(0, 81, 28, 28));  // top-left corner at (14, 95.375)
  // The corner lies at (386, 304.625). QRect::center() rounds down for an even size, so a 28-pixel
  // grip starting at 372 reports 385, one less than the corner.
  EXPECT_EQ(grips[3]->geometry().center(), QPoint(386 - 1, 304));
  for (const CropGrip* grip : grips) EXPECT_TRUE(overlay.rect().contains(grip->geometry())) << "a grip shows whole";

  // The page keeps every proposal, so the drag follows the pointer.
  CropOverlay* target = &overlay;
  // The callback needs the overlay it is being passed to, which does not exist yet. It therefore
  // goes through a pointer that is set to the follower once that is built and before any drag.
  CropOverlay follower({0, 0, 1, 1}, 16.0 / 9, [&](CropRect crop) {
    proposed.push_back(crop);
    target->setCrop(crop);
  });
  target = &follower;
  follower.resize(400, 400);
  follower.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&follower));
  CropGrip* grip = follower.grips()[0];
  const auto send = [&](QEvent::Type type, QPointF at, Qt::MouseButtons buttons) {
    // The local position is worked out anew for each event, because the grip moves with the crop
    // during the drag. The global position is what describes the pointer's path.
    QMouseEvent event(type, grip->mapFromGlobal(at), at, Qt::LeftButton, buttons, Qt::NoModifier);
    QApplication::sendEvent(grip, &event);
  };
  const QPointF start = grip->mapToGlobal(QPointF(14, 14));
  send(QEvent::MouseButtonPress, start, Qt::LeftButton);
  send(QEvent::MouseMove, start + QPointF(40, 45), Qt::LeftButton);
  send(QEvent::MouseMove, start + QPointF(80, 90), Qt::LeftButton);
  send(QEvent::MouseButtonRelease, start + QPointF(80, 90), Qt::NoButton);
  // Only the two moves propose a rectangle; the press and the release add none.
  ASSERT_EQ(proposed.size(), 2u);
  // The last proposal covers the whole way from the press, 80 of 372 pixels across and 90 of
  // 209.25 down. The grip moving underneath the pointer must not distort that.
  EXPECT_DOUBLE_EQ(proposed[1].left, 80 / 372.0);
  EXPECT_DOUBLE_EQ(proposed[1].top, 90 / 209.25);
  EXPECT_EQ(proposed[1].right, 1);
  EXPECT_EQ(follower.grips()[0]->geometry().topLeft(), QPoint(14 + 80 - 14, 95 + 90 - 14));
}

TEST(CropOverlayScreen, DimsOnlyThePictureOutsideTheCrop) {
  QWidget backdrop;
  backdrop.resize(400, 400);
  backdrop.setAutoFillBackground(true);
  QPalette palette = backdrop.palette();
  palette.setColor(QPalette::Window, Qt::white);
  backdrop.setPalette(palette);
  // The backdrop is the parent, so it deletes the overlay, and grabbing it paints the overlay over
  // the white.
  auto* overlay = new CropOverlay({0.25, 0.25, 0.75, 0.75}, 16.0 / 9, {}, &backdrop);
  overlay->resize(400, 400);
  backdrop.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&backdrop));
  const QImage image = backdrop.grab().toImage();
  const auto grey = [&](int x, int y) { return qGray(image.pixel(x, y)); };
  EXPECT_EQ(grey(200, 200), 255) << "inside the crop";
  // Black at 54 % over white leaves 255 x 0.46, about 117. The crop starts at x = 14 + 0.25 x 372
  // = 107, so x = 40 is in the picture but outside the crop, and clear of the grips.
  EXPECT_NEAR(grey(40, 120), 117, 3) << "the picture outside the crop: 54 % black";
  EXPECT_EQ(grey(20, 20), 255) << "outside the picture box";

  // A crop of the whole picture leaves nothing to dim. Both points lie inside the picture box and
  // away from the corner grips, so they must be pure white.
  overlay->setCrop({0, 0, 1, 1});
  const QImage full = backdrop.grab().toImage();
  EXPECT_EQ(qGray(full.pixel(40, 120)), 255);
  EXPECT_EQ(qGray(full.pixel(200, 300)), 255);
}

}  // namespace
}  // namespace kelvo
