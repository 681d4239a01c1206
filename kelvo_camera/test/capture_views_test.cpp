/*
 * Drives the stop-recording dialog and the photo review panel as live widgets, with synthetic
 * clicks and key presses, and checks their answers, enabled states, focus and rendered pixels. A
 * dialog test starts a coroutine through ask(), polls with waitUntil() until a button is shown,
 * presses something, then polls again until the Asked it passed in is marked done. Panel tests
 * build a PhotoReview directly and feed it Params, with callbacks that record into locals.
 * Brightness lives in the ThemeController singleton, which outlasts a single test, so tests that
 * switch it also set it back.
 */
#include "ui/photo_review.h"
#include "ui/stop_dialog.h"

#include "dialogs/dialog_frame.h"
#include "ink_contrast.h"
#include "kit_window.h"
#include "look/theme.h"
#include "switch_button.h"
#include "picture_colours.h"
#include "test_support.h"
#include "theme_controller.h"

#include <QAccessible>
#include <QLabel>
#include <QImage>
#include <QApplication>
#include <QKeySequence>
#include <QPushButton>
#include <QTest>

#include <gtest/gtest.h>


namespace kelvo {
namespace {

using testing::shownButton;
using testing::waitUntil;

// Receives the outcome of one ask() call. Since choice starts out as save, it means nothing until
// done is true: reading it early would look like a real Save answer.
struct Asked {
  bool done = false;
  StopChoice choice = StopChoice::save;
};

// Callers discard the returned Task: a QCoro task starts running at the call and carries on after
// its Task object is gone. The answer therefore travels through out, which has to stay alive until
// done is set. choice is written before done, so whoever sees done also sees the final choice.
QCoro::Task<void> ask(const QWidget* context, bool canDiscard, Asked* out) {
  auto asking = askStopRecording(context, canDiscard);
  out->choice = co_await std::move(asking);
  out->done = true;
}

// Each row opens a fresh dialog and gives one answer. The last row repeats Save with discarding
// forbidden, to show that saving still works then.
TEST(StopDialog, AnswersItsButtonsAndKeepsRecordingWhenDismissed) {
  testing::KitWindow window;
  const struct {
    const char* press;  // nullptr: dismissed with Escape
    bool canDiscard;
    StopChoice expected;
  } cases[] = {
      {"Save", true, StopChoice::save},
      {"Discard", true, StopChoice::discard},
      {nullptr, true, StopChoice::keepRecording},
      {"Save", false, StopChoice::save},
  };
  for (const auto& c : cases) {
    Asked asked;
    (void)ask(window.page(), c.canDiscard, &asked);
    // The dialog appears asynchronously. This has to be an ASSERT, because the lines below
    // dereference what shownButton() returns.
    ASSERT_TRUE(waitUntil([] { return shownButton("Save") != nullptr; }));
    // Without canDiscard the Discard button is still shown, only disabled.
    EXPECT_EQ(shownButton("Discard")->isEnabled(), c.canDiscard);
    EXPECT_FALSE(shownButton("Save")->icon().isNull());
    EXPECT_FALSE(shownButton("Discard")->icon().isNull());
    if (c.press) QTest::mouseClick(shownButton(c.press), Qt::LeftButton);
    else QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
    ASSERT_TRUE(waitUntil([&] { return asked.done; }));
    EXPECT_EQ(asked.choice, c.expected) << (c.press ? c.press : "dismissed");
    // Lets this dialog's buttons go before the next row. Otherwise the next wait for "Save" could
    // be met by the old button, and the click would land on a dialog that has already answered.
    waitUntil([] { return shownButton("Save") == nullptr; });
  }
}

// The destructive choice is told apart by colour: Discard on red, Save on
// green, both with white words and icons. The icon and the words are
// centred together, the icon first: the right half holds only words.
TEST(StopDialog, DiscardIsRedAndSaveGreenWithWhiteWords) {
  testing::KitWindow window;
  // The controller outlives the test, so the brightness found here is kept and put back at the
  // end.
  const Brightness before = ThemeController::instance().brightness();
  for (const Brightness brightness : {Brightness::Light, Brightness::Dark}) {
    SCOPED_TRACE(brightness == Brightness::Light ? "light" : "dark");
    ThemeController::instance().setBrightness(brightness, false);
    Asked asked;
    (void)ask(window.page(), true, &asked);
    // Being shown is not enough for a picture: the width check waits until the layout has given
    // the button a usable size.
    ASSERT_TRUE(waitUntil([] { return shownButton("Save") != nullptr && shownButton("Save")->width() > 60; }));
    for (const auto& [label, colour] : {std::pair{"Discard", QColor(0xD3, 0x2F, 0x2F)}, std::pair{"Save", QColor(0x2E, 0x7D, 0x32)}}) {
      const QImage shot = shownButton(label)->grab().toImage();
      // Taken from the image rather than the widget, so the threshold follows the pixel density of
      // the grab. A 200 by 40 image has 8000 pixels, and more than 4000 must be near the fill
      // colour.
      const int area = shot.width() * shot.height();
      EXPECT_GT(testing::pixelsNear(shot, colour), area / 2) << label;
      EXPECT_GT(testing::pixelsNear(shot, Qt::white), 40) << label;
      // Subtracting the half keeps the last column when the width is odd: 101 pixels start at 50
      // and are 51 wide.
      const QImage words = shot.copy(shot.width() / 2, 0, shot.width() - shot.width() / 2, shot.height());
      EXPECT_GT(testing::pixelsNear(words, Qt::white), 20) << "the words of " << label << " are not white";
    }
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
    ASSERT_TRUE(waitUntil([&] { return asked.done; }));
    waitUntil([] { return shownButton("Save") == nullptr; });
  }
  ThemeController::instance().setBrightness(before, false);
}

// A key pressed at once loses nothing: the first focus is Save, never
// Discard, so a Space stops the recording and keeps it.
TEST(StopDialog, TheFirstFocusIsSaveSoASpacePressedAtOnceKeepsTheRecording) {
  testing::KitWindow window;
  Asked asked;
  (void)ask(window.page(), true, &asked);
  ASSERT_TRUE(waitUntil([] { return shownButton("Save") != nullptr; }));
  EXPECT_EQ(QApplication::focusWidget(), shownButton("Save"));
  // Sent to whatever holds the focus, not to Save by name, so the answer depends on the real
  // focus.
  QTest::keyClick(QApplication::focusWidget(), Qt::Key_Space);
  ASSERT_TRUE(waitUntil([&] { return asked.done; }));
  EXPECT_EQ(asked.choice, StopChoice::save);
}

// Focus shows as a white ring inside the coloured pill, whose fill stays
// its own colour (it does not look pressed); the other button has none.
TEST(StopDialog, TheFocusedButtonDrawsARingAndKeepsItsFill) {
  testing::KitWindow window;
  Asked asked;
  (void)ask(window.page(), true, &asked);
  ASSERT_TRUE(waitUntil([] { return shownButton("Save") != nullptr && shownButton("Save")->width() > 60; }));
  // The ring is drawn for focus, so the pixel checks below mean something only if Save has it.
  ASSERT_TRUE(shownButton("Save")->hasFocus());
  const QImage focused = shownButton("Save")->grab().toImage();
  const QImage plain = shownButton("Discard")->grab().toImage();
  const int middle = focused.height() / 2;
  // Column 3 at mid-height falls on the ring, column 12 on the fill inside it. The green has a red
  // value of 0x2E, or 46, and white has 255, so a value above 200 can't be the fill.
  EXPECT_GT(focused.pixelColor(3, middle).red(), 200) << "no ring on the green";
  // rgb() carries alpha in its top byte (0xFF2E7D32 when opaque), which the mask removes before
  // the comparison.
  EXPECT_EQ(focused.pixelColor(12, middle).rgb() & 0xFFFFFF, 0x2E7D32u) << "the fill changed";
  EXPECT_EQ(plain.pixelColor(3, middle).rgb() & 0xFFFFFF, 0xD32F2Fu) << "a ring without focus";
  QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
  ASSERT_TRUE(waitUntil([&] { return asked.done; }));
}

// Every text of the title reads in both themes, also after a switch while
// the dialog is shown: no ink lies on the background's own side of
// light and dark (the faint line was black on the dark surface).
TEST(StopDialog, ItsTitleReadsInBothThemesAndAcrossASwitch) {
  // Restores the brightness from a destructor, so it also happens when an ASSERT returns early.
  // Being declared first, it runs after the window is destroyed.
  struct Reset {
    ~Reset() { ThemeController::instance().setBrightness(Brightness::Light, false); }
  } reset;
  ThemeController::instance().setBrightness(Brightness::Light, false);
  testing::KitWindow window;
  Asked asked;
  (void)ask(window.page(), true, &asked);
  ASSERT_TRUE(waitUntil([] { return shownButton("Save") != nullptr && shownButton("Save")->width() > 60; }));
  auto* frame = window.root.findChild<KelvoDialogFrame*>();
  ASSERT_NE(frame, nullptr);
  for (Brightness brightness : {Brightness::Light, Brightness::Dark, Brightness::Light}) {
    ThemeController::instance().setBrightness(brightness, false);
    // Handles the events the switch has posted before the title is captured.
    QCoreApplication::processEvents();
    const QImage seen = testing::seenOf(frame->titleControl());
    const testing::Ink ink = testing::inkOf(seen);
    const double background = testing::relativeLuminance(ink.background);
    int wrongSide = 0;
    int inked = 0;
    for (int y = 0; y < seen.height(); ++y)
      for (int x = 0; x < seen.width(); ++x) {
        const QColor pixel = seen.pixelColor(x, y);
        if (testing::contrastRatio(pixel, ink.background) < 1.3) continue;  // background or a soft edge
        const bool darker = testing::relativeLuminance(pixel) < background;
        // Light theme wants ink darker than the background, dark theme wants it lighter. A black
        // pixel in the dark theme gives darker = true against false, and counts as wrong.
        if (darker != (brightness == Brightness::Light)) ++wrongSide;
        ++inked;
      }
    // Without this a blank title would pass, having no pixel on the wrong side.
    EXPECT_GT(inked, 100) << "no text drawn";
    EXPECT_EQ(wrongSide, 0) << (brightness == Brightness::Dark ? "dark" : "light");
  }
  QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
  ASSERT_TRUE(waitUntil([&] { return asked.done; }));
}

TEST(PhotoReviewPanel, BusyDisablesEverythingAndEditIsOfferedOnlyWhenAsked) {
  PhotoReview review;
  review.resize(600, 500);
  review.show();
  std::vector<bool> dontAsk;
  int saves = 0;
  PhotoReview::Params params{.dontAsk = false,
                             .onDontAsk = [&](bool on) { dontAsk.push_back(on); },
                             .onSaveAnother = [&] { ++saves; }};
  review.setParams(params);
  EXPECT_FALSE(review.editButton()->isVisible());
  // Each discard button takes about half the row.
  EXPECT_TRUE(waitUntil([&] { return review.discardAnotherButton()->width() > 600 / 2 - 40; }));
  // The wait above asks for more than 260 pixels (600 / 2 - 40). The tolerance of one allows for a
  // row that doesn't divide evenly.
  EXPECT_NEAR(review.discardAnotherButton()->width(), review.discardBackButton()->width(), 1);
  QTest::mouseClick(review.dontAskRow(), Qt::LeftButton);
  EXPECT_EQ(dontAsk, std::vector<bool>{true});
  QTest::mouseClick(review.saveAnotherButton(), Qt::LeftButton);
  EXPECT_EQ(saves, 1);

  // The same params go back in with their callbacks still set, so counts that stay at one show
  // that busy blocked the clicks, not that the handlers were missing.
  params.busy = true;
  params.canEdit = true;
  review.setParams(params);
  EXPECT_TRUE(review.editButton()->isVisible());
  QTest::mouseClick(review.dontAskRow(), Qt::LeftButton);
  QTest::mouseClick(review.saveAnotherButton(), Qt::LeftButton);
  EXPECT_EQ(dontAsk.size(), 1u);
  EXPECT_EQ(saves, 1);
  // The casts give the braced list a single element type, which the loop needs to deduce it.
  for (QWidget* control : {static_cast<QWidget*>(review.dontAskSwitch()), static_cast<QWidget*>(review.saveBackButton()),
                           static_cast<QWidget*>(review.editButton()), static_cast<QWidget*>(review.discardBackButton())}) {
    EXPECT_FALSE(control->isEnabled());
  }
}

// On its black page every button reads, "Edit this photo" in a light ink,
// when the review is made in the dark theme and across switches.
TEST(PhotoReviewPanel, ItsButtonsReadOnBlackInBothThemesAndAcrossASwitch) {
  struct Reset {
    ~Reset() { ThemeController::instance().setBrightness(Brightness::Light, false); }
  } reset;
  ThemeController::instance().setThemes(AppTheme::light(), AppTheme::dark());
  // Set before the review is built, so the first round of the loop sees colours chosen at
  // construction rather than by a switch.
  ThemeController::instance().setBrightness(Brightness::Dark, false);
  PhotoReview review;
  review.resize(700, 500);
  review.setParams({.canEdit = true});
  review.show();
  ASSERT_TRUE(waitUntil([&] { return review.editButton()->width() > 100; }));
  const std::pair<QPushButton*, const char*> buttons[] = {
      {review.editButton(), "Edit this photo"},
      {review.saveAnotherButton(), "Save & take another"},
      {review.saveBackButton(), "Save & go back"},
      {review.discardAnotherButton(), "Discard & another"},
      {review.discardBackButton(), "Discard & back"},
  };
  for (Brightness brightness : {Brightness::Dark, Brightness::Light, Brightness::Dark}) {
    SCOPED_TRACE(brightness == Brightness::Dark ? "dark" : "light");
    ThemeController::instance().setBrightness(brightness, false);
    QCoreApplication::processEvents();
    for (const auto& [button, label] : buttons) {
      const testing::Ink ink = testing::inkOf(testing::seenOf(button));
      EXPECT_GE(ink.contrast, 4.5) << label << ": " << ink.ink.name().toStdString() << " on "
                                   << ink.background.name().toStdString();
    }
    const testing::Ink edit = testing::inkOf(testing::seenOf(review.editButton()));
    EXPECT_TRUE(testing::closeTo(edit.background, Qt::black, 8));
    // Stricter than the contrast check: by the usual WCAG formulas mid-grey #808080 on black has a
    // contrast of about 5.3 and would pass 4.5, yet its luminance is only about 0.22.
    EXPECT_GT(testing::relativeLuminance(edit.ink), 0.6) << "Edit reads " << edit.ink.name().toStdString();
  }
}

// The "&" of the labels is text: no underlined letter, no Alt shortcut,
// and a screen reader reads it. Each button carries its icon.
TEST(PhotoReviewPanel, TheButtonsShowTheirLabelsWithTheAmpersand) {
  PhotoReview review;
  const std::pair<QPushButton*, const char*> buttons[] = {
      {review.saveAnotherButton(), "Save & take another"},
      {review.saveBackButton(), "Save & go back"},
      {review.discardAnotherButton(), "Discard & another"},
      {review.discardBackButton(), "Discard & back"},
  };
  for (const auto& [button, label] : buttons) {
    SCOPED_TRACE(label);
    EXPECT_FALSE(button->icon().isNull());
    // In Qt button text a single "&" marks the next character as an Alt shortcut, while "&&"
    // stands for a literal one and yields an empty sequence here.
    EXPECT_TRUE(QKeySequence::mnemonic(button->text()).isEmpty());
    QAccessibleInterface* reading = QAccessible::queryAccessibleInterface(button);
    ASSERT_NE(reading, nullptr);
    // The accessible name must hold the plain label with one "&", so no escaping from the button's
    // text may reach it.
    EXPECT_EQ(reading->text(QAccessible::Name).toStdString(), label);
  }
}

}  // namespace
}  // namespace kelvo
