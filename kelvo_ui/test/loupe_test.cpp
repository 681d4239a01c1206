// The hold loupe with real touch events on a registered touch screen and a
// manual clock: opening after the hold, the step rule, mouse and second
// fingers, scrolling, the pill's words over a focused field, and the lens
// and pill geometry as tables.
#include "selfie/thumb_loupe.h"
#include "selfie/loupe_geometry.h"
#include "ticker.h"

#include "test_support.h"

#include <QApplication>
#include <QClipboard>
#include <QLineEdit>
#include <QPointingDevice>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>
#include <QVBoxLayout>

#include <gtest/gtest.h>

#include <memory>

namespace kelvo {
namespace {

TEST(LoupeGeometry, LensesAndPill) {
  struct Lens {
    double x, width, left;
  };
  // A lens is 230 wide and centred on x, then kept within the width: 200 - 115 = 85, 50 - 115 is
  // raised to 0, and 390 - 115 = 275 is lowered to 400 - 230 = 170. A width below 230 centres the
  // lens instead, so 200 gives (200 - 230) / 2 = -15.
  const Lens lenses[] = {{200, 400, 85}, {50, 400, 0}, {390, 400, 170}, {100, 200, -15}, {0, 230, 0}};
  for (const Lens& c : lenses) EXPECT_DOUBLE_EQ(lensLeft(c.x, c.width), c.left) << c.x << " in " << c.width;
  // Each lens keeps 70 between itself and the finger: the upper one starts at 400 - 70 - 230 =
  // 100, the lower one at 400 + 70 = 470.
  EXPECT_DOUBLE_EQ(upperLensTop(400), 100);
  EXPECT_DOUBLE_EQ(lowerLensTop(400), 470);
  struct Pill {
    double y, top;
  };
  // The pill goes above the upper lens, at y - 340, as long as that is not negative. At 339 it
  // would start at -1, so it moves to 8 below the lower lens, at 339 + 308 = 647.
  const Pill pills[] = {{200, 200 + 70 + 230 + 8}, {339, 339 + 308}, {340, 0}, {400, 60}};
  for (const Pill& c : pills) EXPECT_DOUBLE_EQ(pillTop(c.y), c.top) << c.y;
}

TEST(LoupeGeometry, PillWords) {
  struct Case {
    std::optional<FieldUnderLoupe> field;
    bool canPaste;
    std::optional<QString> hint;
  };
  // The first two numbers are the ends of the selection, which may come in reverse, as in 3, 0.
  // Equal ends are a bare cursor, which can only take a paste, and -1, -1 offers nothing even with
  // a full clipboard. A true third value rules out pasting but not copying.
  const Case cases[] = {
      {std::nullopt, true, std::nullopt},
      {FieldUnderLoupe{0, 3, false}, false, QStringLiteral("Release to copy")},
      {FieldUnderLoupe{0, 3, false}, true, QStringLiteral("Release to copy/paste")},
      {FieldUnderLoupe{3, 0, true}, true, QStringLiteral("Release to copy")},
      {FieldUnderLoupe{2, 2, false}, true, QStringLiteral("Release to paste")},
      {FieldUnderLoupe{2, 2, false}, false, std::nullopt},
      {FieldUnderLoupe{2, 2, true}, true, std::nullopt},
      {FieldUnderLoupe{-1, -1, false}, true, std::nullopt},
  };
  for (const Case& c : cases) EXPECT_EQ(loupeHint(c.field, c.canPaste), c.hint);
  // The first height is divided by the scale, 1200 / 2 = 600; when it is 0 the third argument is
  // used instead.
  EXPECT_DOUBLE_EQ(loupeScrollHeight(1200, 2, 300), 600);
  EXPECT_DOUBLE_EQ(loupeScrollHeight(0, 2, 300), 300);
}

// Runs a 500 ms hold loupe around a text field and a long scroll area in a 400 x 600 window. Tests
// send touches through press, moveTo and release in window coordinates, and hold time passes only
// when they advance the manual clock, so the limits can be checked to the millisecond.
class Loupe : public ::testing::Test {
 protected:
  void SetUp() override {
    // The clock has to exist before the loupe is built and touched, so that no hold is timed by
    // real time.
    clock = std::make_unique<Ticker::ManualClock>();
    auto* app = new QWidget;
    auto* layout = new QVBoxLayout(app);
    layout->setContentsMargins(0, 0, 0, 0);
    field = new QLineEdit(QStringLiteral("hello world"));
    field->setFixedHeight(40);
    layout->addWidget(field);
    area = new QScrollArea;
    auto* tall = new QWidget;
    // Far taller than the window, so the scroll bar has the range the scrolling test needs.
    tall->setFixedSize(360, 3000);
    area->setWidget(tall);
    layout->addWidget(area, 1);
    window = std::make_unique<QWidget>();
    auto* outer = new QVBoxLayout(window.get());
    outer->setContentsMargins(0, 0, 0, 0);
    loupe = new KelvoHoldLoupe(app, std::chrono::milliseconds(500));
    outer->addWidget(loupe);
    window->resize(400, 600);
    window->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
  }
  void TearDown() override {
    // The widgets go first, while the manual clock still exists. The raw pointers below dangle
    // from here on.
    window.reset();
    clock.reset();
  }

  // The returned sequence sends its event when it is destroyed, at the end of the full expression.
  // Each helper call therefore delivers one event at once, and chained calls on one sequence share
  // a single event.
  QTest::QTouchEventWidgetSequence touch() { return QTest::touchEvent(window.get(), device); }
  void press(int id, QPoint at) { touch().press(id, at, window.get()); }
  void moveTo(int id, QPoint at) { touch().move(id, at, window.get()); }
  void release(int id, QPoint at) { touch().release(id, at, window.get()); }

  void focusField() {
    QApplication::setActiveWindow(window.get());
    window->activateWindow();
    field->setFocus();
    ASSERT_TRUE(testing::waitUntil([&] { return QApplication::focusWidget() == field; }));
  }

  // Shared by all tests of the fixture, so the touch screen is registered once.
  static inline QPointingDevice* device = QTest::createTouchDevice();
  std::unique_ptr<Ticker::ManualClock> clock;
  std::unique_ptr<QWidget> window;
  // Owned by the window through Qt's parent links, as are the field and the area; do not delete
  // them separately.
  KelvoHoldLoupe* loupe = nullptr;
  QLineEdit* field = nullptr;
  QScrollArea* area = nullptr;
};

TEST_F(Loupe, AHeldTouchOpensBothLensesWhereItRests) {
  const QPoint at(200, 400);
  press(0, at);
  EXPECT_TRUE(loupe->holding());
  clock->advance(499);
  EXPECT_FALSE(loupe->magnifying());
  clock->advance(1);
  ASSERT_TRUE(loupe->magnifying());
  EXPECT_EQ(loupe->focusPoint(), QPointF(at));
  ASSERT_NE(loupe->layer(), nullptr);
  EXPECT_EQ(loupe->layer()->focusPoint(), QPointF(at));
  // The lenses follow the finger.
  moveTo(0, QPoint(220, 380));
  // This move is about 28 long, more than the 18 that would end a pending hold: once the lenses
  // are open the step rule no longer applies.
  EXPECT_EQ(loupe->focusPoint(), QPointF(220, 380));
  release(0, QPoint(220, 380));
  EXPECT_FALSE(loupe->holding());
  EXPECT_FALSE(loupe->magnifying());
  // The layer outlives the hold and is only emptied, so it can still be asked here.
  EXPECT_EQ(loupe->layer()->focusPoint(), std::nullopt);
}

TEST_F(Loupe, ATouchLiftedEarlyOrAMouseHeldLongOpensNothing) {
  press(0, QPoint(200, 300));
  clock->advance(300);
  release(0, QPoint(200, 300));
  // Goes well past the 500 ms mark, which would open the lenses if lifting the finger had left the
  // timer running.
  clock->advance(1000);
  EXPECT_FALSE(loupe->magnifying());

  QTest::mousePress(window.get(), Qt::LeftButton, {}, QPoint(200, 300));
  clock->advance(3000);
  EXPECT_FALSE(loupe->holding());
  EXPECT_FALSE(loupe->magnifying());
  QTest::mouseRelease(window.get(), Qt::LeftButton, {}, QPoint(200, 300));
}

TEST_F(Loupe, AStepOfMoreThan18EndsTheHoldButACreepingFingerDoesNot) {
  press(0, QPoint(100, 300));
  moveTo(0, QPoint(100, 318));  // exactly 18
  EXPECT_TRUE(loupe->holding());
  // The step is measured from the previous position, 337 - 318 = 19, not from the press.
  moveTo(0, QPoint(100, 337));  // 19
  EXPECT_FALSE(loupe->holding());
  release(0, QPoint(100, 337));

  press(0, QPoint(100, 200));
  // Twenty steps of 5 add up to 100, yet none exceeds 18, so the hold survives and the lenses open
  // at the last position, y = 300.
  for (int step = 1; step <= 20; ++step) moveTo(0, QPoint(100, 200 + 5 * step));
  EXPECT_TRUE(loupe->holding());
  clock->advance(500);
  ASSERT_TRUE(loupe->magnifying());
  EXPECT_EQ(loupe->focusPoint(), QPointF(100, 300));
  release(0, QPoint(100, 300));
}

TEST_F(Loupe, ASecondFingerChangesNothing) {
  press(0, QPoint(100, 300));
  const std::optional<int> held = loupe->heldPointer();
  // The first finger is listed as stationary so that the event still carries it while the second
  // one comes and goes.
  touch().stationary(0).press(1, QPoint(300, 300), window.get());
  EXPECT_EQ(loupe->heldPointer(), held);
  touch().stationary(0).release(1, QPoint(300, 300), window.get());
  EXPECT_TRUE(loupe->holding());
  clock->advance(500);
  EXPECT_EQ(loupe->focusPoint(), QPointF(100, 300));
  release(0, QPoint(100, 300));
}

TEST_F(Loupe, AClaimedPointerOpensNoLenses) {
  press(0, QPoint(100, 300));
  ASSERT_TRUE(loupe->heldPointer().has_value());
  // Claiming does not end the hold; it only keeps the lenses shut when the time is up. The set is
  // static, so it must be cleared again or the claim would reach later tests.
  KelvoThumbLoupe::claimed().insert(*loupe->heldPointer());
  clock->advance(500);
  EXPECT_TRUE(loupe->holding());
  EXPECT_FALSE(loupe->magnifying());
  KelvoThumbLoupe::claimed().clear();
  release(0, QPoint(100, 300));
  EXPECT_FALSE(loupe->holding());
}

TEST_F(Loupe, ScrollingASixthOfTheWindowClosesTheLenses) {
  press(0, QPoint(200, 300));
  clock->advance(500);
  ASSERT_TRUE(loupe->magnifying());
  QScrollBar* bar = area->verticalScrollBar();
  bar->setValue(60);
  bar->setValue(20);  // 40 back: 100 in total, not above a sixth of 600
  EXPECT_TRUE(loupe->magnifying());
  // One more pixel makes 60 + 40 + 1 = 101, above the limit of 100. Movement counts in both
  // directions; the net offset is only 21.
  bar->setValue(21);
  EXPECT_FALSE(loupe->magnifying());
  release(0, QPoint(200, 300));
}

TEST_F(Loupe, OverAFocusedFieldThePillSaysWhatReleaseDoes) {
  QGuiApplication::clipboard()->setText(QStringLiteral("pasted "));
  focusField();
  const QPoint over = field->mapTo(window.get(), field->rect().center());
  press(0, over);  // the touch itself moves the field's cursor
  field->setSelection(0, 5);
  clock->advance(500);
  ASSERT_TRUE(loupe->magnifying());
  EXPECT_EQ(loupe->hint(), QStringLiteral("Release to copy"));
  // The paste half arrives later than the copy half, so the test has to wait for it.
  ASSERT_TRUE(testing::waitUntil([&] { return loupe->hint() == QStringLiteral("Release to copy/paste"); }));
  EXPECT_EQ(loupe->layer()->hint(), loupe->hint());
  // Off the field: no pill.
  moveTo(0, QPoint(200, 300));
  EXPECT_EQ(loupe->hint(), std::nullopt);
  moveTo(0, over);
  EXPECT_EQ(loupe->hint(), QStringLiteral("Release to copy/paste"));
  field->setSelection(0, 5);  // the moves dragged a selection of their own
  release(0, over);
  EXPECT_EQ(loupe->hint(), std::nullopt);
  EXPECT_EQ(QGuiApplication::clipboard()->text(), QStringLiteral("hello"));
}

TEST_F(Loupe, AReadOnlyFieldOnlyCopiesAndACursorPastes) {
  QGuiApplication::clipboard()->setText(QStringLiteral("abc"));
  focusField();
  field->setReadOnly(true);
  const QPoint over = field->mapTo(window.get(), field->rect().center());
  press(0, over);
  field->setSelection(0, 5);
  clock->advance(500);
  // Gives a late paste answer the chance to arrive; the words must still offer only copying.
  QCoreApplication::processEvents();
  EXPECT_EQ(loupe->hint(), QStringLiteral("Release to copy"));
  release(0, over);

  EXPECT_EQ(QGuiApplication::clipboard()->text(), QStringLiteral("hello"));
  // The release above put "hello" on the clipboard, so the text to paste is set afresh.
  QGuiApplication::clipboard()->setText(QStringLiteral("abc"));
  field->setReadOnly(false);
  press(0, over);
  field->deselect();
  field->setCursorPosition(0);
  clock->advance(500);
  ASSERT_TRUE(testing::waitUntil([&] { return loupe->hint() == QStringLiteral("Release to paste"); }));
  release(0, over);
  EXPECT_TRUE(field->text().contains(QStringLiteral("abc")));

  QGuiApplication::clipboard()->clear();
  press(0, over);
  field->deselect();  // a quick second touch would select a word
  clock->advance(500);
  QCoreApplication::processEvents();
  EXPECT_EQ(loupe->hint(), std::nullopt);
  release(0, over);
}

TEST_F(Loupe, AFieldWithoutFocusShowsNoPill) {
  QGuiApplication::clipboard()->setText(QStringLiteral("abc"));
  // Without this the touch itself could focus the field. The clipboard is filled so that the
  // missing pill can only come from the missing focus.
  field->setFocusPolicy(Qt::NoFocus);
  field->clearFocus();
  const QPoint over = field->mapTo(window.get(), field->rect().center());
  press(0, over);
  clock->advance(500);
  QCoreApplication::processEvents();
  EXPECT_TRUE(loupe->magnifying());
  EXPECT_EQ(loupe->hint(), std::nullopt);
  release(0, over);
}

}  // namespace
}  // namespace kelvo
