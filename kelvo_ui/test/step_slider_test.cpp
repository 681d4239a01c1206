// The step slider's states offscreen: the transparency row's words, saving,
// the kept choice until the caller catches up, one open editor across rows
// with the settle prompt (a scripted prompt, and the real dialog on a
// navigator), the switch, the help toggle and the Save pulse.
#include "cards/help_toggle.h"
#include "cards/step_slider.h"
#include "controls/value_slider.h"
#include "dialogs/dialog_frame.h"
#include "icon_button.h"
#include "look/theme.h"
#include "navigator.h"
#include "overlay_host.h"
#include "switch_button.h"
#include "theme_controller.h"

#include "test_support.h"

#include <QLabel>
#include <QPushButton>
#include <QTest>
#include <QVariantAnimation>
#include <QVBoxLayout>

#include <gtest/gtest.h>

#include <memory>

namespace kelvo {
namespace {

// The camera settings' transparency as its owner keeps it.
struct Transparency {
  // In percent, and changed only by the tests themselves: saving a step just records it below,
  // which leaves the row ahead of its owner.
  int stored = 30;
  std::vector<int> saves;

  // Ten steps of 10 percent, 0 to 90; a stored 30 gives step 3. The callbacks hold a pointer to
  // this owner, so it must stay in place while a row can still call them.
  KelvoStepSlider::Params params() {
    return {QStringLiteral("opacity"),
            QStringLiteral("Transparency"),
            QStringLiteral("How much of the camera's own black shows through the frame and the bands round the picture."),
            10,
            stored / 10,
            [this](int step, bool exact) {
              // An exact call is worded from the step, any other from the stored percent. With 35
              // stored the row rests on step 3 but still reads 35%, not 30%.
              const int percent = exact ? step * 10 : stored;
              return percent == 0 ? QStringLiteral("Solid") : QStringLiteral("%1% see-through").arg(percent);
            },
            [this](int step) { saves.push_back(step * 10); }};
  }
};

// Wraps the row's edit() in a plain void task that testing::run can drive to its end.
QCoro::Task<void> editRow(KelvoStepSlider* row) { co_await row->edit(); }

class StepSlider : public ::testing::Test {
 protected:
  void SetUp() override { ThemeController::instance().setThemes(AppTheme::light(), AppTheme::dark()); }
  // The prompt is shared by all rows, so a scripted one would otherwise still answer in the next
  // test.
  void TearDown() override { KelvoStepSlider::setPrompt(nullptr); }

  // The row has no parent and belongs to the returned pointer. It is shown because the tests ask
  // isVisible(), which is false for children of a hidden window. Declare the owner before the row,
  // so that the row goes first.
  std::unique_ptr<KelvoStepSlider> row(Transparency& owner) {
    auto made = std::make_unique<KelvoStepSlider>(owner.params());
    made->resize(400, 200);
    made->show();
    return made;
  }
};

TEST_F(StepSlider, TheTransparencyRowSavesTheChosenStepAndKeepsItUntilTheCallerCatchesUp) {
  Transparency owner;
  auto slider = row(owner);
  EXPECT_EQ(slider->valueText(), QStringLiteral("30% see-through"));
  EXPECT_FALSE(slider->editing());

  // With no other row open there is nothing to ask, so the click alone has the editor open by the
  // next line.
  QTest::mouseClick(slider->editButton(), Qt::LeftButton);
  ASSERT_TRUE(slider->editing());
  EXPECT_EQ(KelvoStepSlider::openStepSlider(), slider.get());
  EXPECT_EQ(slider->chosen(), 3);
  EXPECT_FALSE(slider->editButton()->isVisible());
  ASSERT_NE(slider->slider(), nullptr);
  EXPECT_EQ(slider->slider()->labelText(), QStringLiteral("30% see-through"));

  // The inner slider works in steps, not percent: 7 stands for 70%.
  slider->slider()->slider()->setValue(7);
  EXPECT_EQ(slider->chosen(), 7);
  EXPECT_EQ(slider->valueText(), QStringLiteral("70% see-through"));
  EXPECT_TRUE(owner.saves.empty());  // nothing reaches the owner before Save

  QTest::mouseClick(slider->saveButton(), Qt::LeftButton);
  EXPECT_EQ(owner.saves, std::vector<int>{70});
  EXPECT_FALSE(slider->editing());
  EXPECT_EQ(KelvoStepSlider::openStepSlider(), nullptr);
  // The owner still holds 30 here. The kept choice is what stops the row from jumping back to the
  // old value after Save.
  EXPECT_EQ(slider->chosen(), 7);
  EXPECT_EQ(slider->valueText(), QStringLiteral("70% see-through"));

  // Stored first, then announced: the row's words are read from the owner once the choice has been
  // dropped. A value equal to the kept choice ends the keeping.
  owner.stored = 70;
  slider->setValue(7);
  EXPECT_EQ(slider->chosen(), std::nullopt);
  EXPECT_EQ(slider->valueText(), QStringLiteral("70% see-through"));

  owner.stored = 0;
  slider->setValue(0);
  EXPECT_EQ(slider->valueText(), QStringLiteral("Solid"));
}

TEST_F(StepSlider, AValueOutsideTheStepsIsShownAndSavedClamped) {
  Transparency owner;
  // 120 / 10 is step 12, past the last step 9. The row shows 9, and saving without touching the
  // slider gives 90.
  owner.stored = 120;
  auto slider = row(owner);
  EXPECT_EQ(slider->shownStep(), 9);
  testing::run(editRow(slider.get()));
  slider->save();
  EXPECT_EQ(owner.saves, std::vector<int>{90});
}

TEST_F(StepSlider, AnUnchangedOpenRowClosesSilentlyForAnother) {
  // Any call fails the test. The co_return is also what makes this lambda a coroutine, as the
  // prompt's type requires.
  KelvoStepSlider::setPrompt([](QWidget*, StepSliderQuestion) -> QCoro::Task<std::optional<QString>> {
    ADD_FAILURE() << "no prompt for an unchanged row";
    co_return std::nullopt;
  });
  Transparency a;
  Transparency b;
  auto first = row(a);
  auto second = row(b);
  testing::run(editRow(first.get()));
  // Only one editor is open at a time across all rows, so opening this one has to deal with the
  // first.
  testing::run(editRow(second.get()));
  EXPECT_FALSE(first->editing());
  EXPECT_EQ(first->chosen(), std::nullopt);
  EXPECT_TRUE(second->editing());
  EXPECT_EQ(KelvoStepSlider::openStepSlider(), second.get());
}

TEST_F(StepSlider, AChangedOpenRowAsksBeforeAnotherOpens) {
  struct Case {
    std::optional<QString> answer;
    bool firstOpen;
    std::optional<int> firstChosen;
    std::vector<int> saves;
  };
  // Keeping and dismissing are alike: the first row stays open with its choice. Undo drops the
  // choice. Save closes the row and records 60, yet step 6 stays chosen because the owner's stored
  // value has not moved.
  const Case cases[] = {
      {QStringLiteral("keep"), true, 6, {}},
      {std::nullopt, true, 6, {}},
      {QStringLiteral("undo"), false, std::nullopt, {}},
      {QStringLiteral("save"), false, 6, {60}},
  };
  for (const Case& c : cases) {
    std::vector<StepSliderQuestion> asked;
    // A lambda's captures live in the closure and not in the coroutine's frame. Each case
    // therefore sets its own prompt, and the answer is returned without suspending first.
    KelvoStepSlider::setPrompt([&asked, answer = c.answer](QWidget*, StepSliderQuestion q) -> QCoro::Task<std::optional<QString>> {
      asked.push_back(q);
      co_return answer;
    });
    Transparency a;
    Transparency b;
    auto first = row(a);
    auto second = row(b);
    testing::run(editRow(first.get()));
    first->slider()->slider()->setValue(6);
    // Completes whatever the answer, also when the second row is refused and stays closed.
    testing::run(editRow(second.get()));
    ASSERT_EQ(asked.size(), 1u);
    EXPECT_EQ(asked[0].title, QStringLiteral("Transparency"));
    EXPECT_EQ(asked[0].before, QStringLiteral("30% see-through"));
    EXPECT_EQ(asked[0].after, QStringLiteral("60% see-through"));
    EXPECT_EQ(first->editing(), c.firstOpen) << c.answer.value_or("dismissed").toStdString();
    EXPECT_EQ(second->editing(), !c.firstOpen);
    EXPECT_EQ(first->chosen(), c.firstChosen);
    EXPECT_EQ(a.saves, c.saves);
    // The shared pointer follows the outcome: it names the row that kept or gained the editor and
    // is never left empty here.
    EXPECT_EQ(KelvoStepSlider::openStepSlider(), c.firstOpen ? first.get() : second.get());
  }
}

TEST_F(StepSlider, TheRealPromptIsADialogOnTheNavigator) {
  QWidget root;
  root.resize(480, 640);
  OverlayHost::install(&root);
  auto* navigator = new Navigator(&root);
  navigator->resize(root.size());
  Transparency a;
  Transparency b;
  // Filled in by the page's builder below. The check after show() makes sure the builder has run
  // before either is used.
  KelvoStepSlider* first = nullptr;
  KelvoStepSlider* second = nullptr;
  (void)navigator->push(std::make_unique<PageRoute>([&] {
    auto* page = new QWidget;
    auto* layout = new QVBoxLayout(page);
    first = new KelvoStepSlider(a.params());
    second = new KelvoStepSlider(b.params());
    // The layout hands both rows to the page, which then owns them.
    layout->addWidget(first);
    layout->addWidget(second);
    return page;
  }));
  root.show();
  ASSERT_NE(second, nullptr);
  testing::run(editRow(first));
  first->slider()->slider()->setValue(5);
  // A click and not testing::run, because opening the second row now waits for the dialog, and the
  // test itself has to press the dialog's button.
  QTest::mouseClick(second->editButton(), Qt::LeftButton);
  QPushButton* save = nullptr;
  ASSERT_TRUE(testing::waitUntil([&] {
    // The button is found by its object name. It may not exist or be shown yet, hence the wait.
    save = root.findChild<QPushButton*>(QStringLiteral("save"));
    return save != nullptr && save->isVisible();
  }));
  const auto labels = root.findChildren<QLabel*>();
  EXPECT_TRUE(std::any_of(labels.begin(), labels.end(),
                          [](QLabel* l) { return l->text() == QStringLiteral("Save \"Transparency\"?"); }));
  // The kit's dialog frame: the icon in its circle, the title, the three
  // actions stacked, at most 460 wide.
  auto* frame = root.findChild<KelvoDialogFrame*>();
  ASSERT_NE(frame, nullptr);
  EXPECT_NE(frame->iconControl(), nullptr);
  ASSERT_NE(qobject_cast<QLabel*>(frame->titleControl()), nullptr);
  EXPECT_EQ(qobject_cast<QLabel*>(frame->titleControl())->text(), QStringLiteral("Save \"Transparency\"?"));
  ASSERT_EQ(frame->actionArea()->actions().size(), 3u);
  EXPECT_EQ(frame->actionArea()->actions().back(), save);
  EXPECT_LE(frame->width(), 460);
  // A larger y for the second action shows that they are stacked and not set side by side.
  EXPECT_GT(frame->actionArea()->actions()[1]->y(), frame->actionArea()->actions()[0]->y());
  QTest::mouseClick(save, Qt::LeftButton);
  // The answer travels back through the event loop before the second row opens, so this is waited
  // for rather than read at once.
  ASSERT_TRUE(testing::waitUntil([&] { return second->editing(); }));
  EXPECT_EQ(a.saves, std::vector<int>{50});
  EXPECT_FALSE(first->editing());
}

TEST_F(StepSlider, TurningTheSwitchOffWhileEditingUndoesFirst) {
  Transparency owner;
  std::vector<QString> events;
  auto params = owner.params();
  params.on = true;
  // The callback needs the row, but the row is built from the params that hold the callback. The
  // pointer is therefore set after construction and before any click.
  KelvoStepSlider* self = nullptr;
  params.onSwitch = [&](bool on) {
    // Notes the row's state at the moment of the call. All zeros means the editor was closed and
    // step 8 dropped before the owner heard of the switch.
    events.push_back(QStringLiteral("switch %1 editing %2 chosen %3")
                         .arg(on)
                         .arg(self->editing())
                         .arg(self->chosen().has_value()));
  };
  KelvoStepSlider slider(std::move(params));
  self = &slider;
  slider.show();
  testing::run(editRow(&slider));
  slider.slider()->slider()->setValue(8);
  QTest::mouseClick(slider.switchButton(), Qt::LeftButton);
  ASSERT_EQ(events, std::vector<QString>{QStringLiteral("switch 0 editing 0 chosen 0")});
  EXPECT_TRUE(slider.switchButton()->isChecked());  // until the owner says otherwise

  // The owner's word is what turns the row off; the click only asked for it.
  slider.setOn(false);
  EXPECT_EQ(slider.valueText(), QStringLiteral("Off"));
  EXPECT_FALSE(slider.editButton()->isEnabled());
  EXPECT_EQ(slider.editButton()->toolTip(), QStringLiteral("Turn it on to change it"));
  // Either is accepted: an editor that is gone or one that is only hidden.
  EXPECT_TRUE(slider.editor() == nullptr || !slider.editor()->isVisible());
}

TEST_F(StepSlider, TheHelpToggleWorksInEveryStateAndLeavesTheChoice) {
  Transparency owner;
  auto slider = row(owner);
  EXPECT_EQ(slider->helpToggle()->toolTip(), QStringLiteral("What is this?"));
  // The first press comes with the row at rest, the second with an unsaved step in the open
  // editor, which must survive it.
  QTest::mouseClick(slider->helpToggle(), Qt::LeftButton);
  EXPECT_TRUE(slider->helpText()->isVisible());
  EXPECT_EQ(slider->helpToggle()->glyph(), QStringLiteral("help"));
  EXPECT_EQ(slider->helpToggle()->toolTip(), QStringLiteral("Hide what this is"));
  testing::run(editRow(slider.get()));
  slider->slider()->slider()->setValue(4);
  QTest::mouseClick(slider->helpToggle(), Qt::LeftButton);
  EXPECT_FALSE(slider->helpText()->isVisible());
  EXPECT_EQ(slider->helpToggle()->glyph(), QStringLiteral("help_outline"));
  EXPECT_EQ(slider->chosen(), 4);
  EXPECT_TRUE(slider->editing());
}

TEST_F(StepSlider, TheSaveButtonPulsesWhileTheEditorIsOpen) {
  Transparency owner;
  auto slider = row(owner);
  testing::run(editRow(slider.get()));
  EXPECT_EQ(slider->saveButton()->toolTip(), QStringLiteral("Save"));
  // 1.1 lies between the rest at 1.0 and the peak of 1.25, so reaching it shows the animation
  // running by itself.
  ASSERT_TRUE(testing::waitUntil([&] { return slider->pulseScale() > 1.1; }));
  // Closing the editor must also put the scale back to exactly 1.0, wherever in its swing the
  // pulse was.
  slider->undo();
  EXPECT_DOUBLE_EQ(slider->pulseScale(), 1.0);
  EXPECT_EQ(slider->chosen(), std::nullopt);
}

TEST_F(StepSlider, ThePulseSwellsAndShrinksSmoothlyOverAndOverAgain) {
  Transparency owner;
  auto slider = row(owner);
  testing::run(editRow(slider.get()));
  QVariantAnimation* pulse = slider->pulse();
  // One swell and one shrink, each kPulseHalfMs long.
  const int period = 2 * KelvoStepSlider::kPulseHalfMs;
  double previous = 1.0;
  double highest = 0;
  // The time is set by hand, so the curve is checked without waiting. Two periods are walked to
  // cover the seam between them, where a restart that skipped the shrink would show as a jump.
  for (int t = 0; t <= 2 * period; t += 10) {
    pulse->setCurrentTime(t);
    const double scale = slider->pulseScale();
    EXPECT_LE(std::abs(scale - previous), 0.02) << "a jump at " << t << " ms";
    EXPECT_GE(scale, 1.0 - 1e-9);
    EXPECT_LE(scale, 1.25 + 1e-9);
    highest = std::max(highest, scale);
    previous = scale;
  }
  EXPECT_NEAR(highest, 1.25, 1e-6);
  // The last moment is 1 ms before the second period ends, so the scale is only near its rest; the
  // tolerance is wider here than at the peaks.
  for (const int t : {0, period, 2 * period - 1}) {
    pulse->setCurrentTime(t);
    EXPECT_NEAR(slider->pulseScale(), 1.0, 1e-3) << t;
  }
  for (const int t : {KelvoStepSlider::kPulseHalfMs, period + KelvoStepSlider::kPulseHalfMs}) {
    pulse->setCurrentTime(t);
    EXPECT_NEAR(slider->pulseScale(), 1.25, 1e-6) << t;
  }
}

TEST_F(StepSlider, ARowThatGoesAwayClearsTheOpenEditor) {
  Transparency owner;
  auto slider = row(owner);
  testing::run(editRow(slider.get()));
  EXPECT_EQ(KelvoStepSlider::openStepSlider(), slider.get());
  // Destroyed while its editor is open. A shared pointer left behind would have the next row to
  // open deal with a dead one.
  slider.reset();
  EXPECT_EQ(KelvoStepSlider::openStepSlider(), nullptr);
}

TEST(SaveTickFace, IsTheGreenTickPath) {
  const QPainterPath tick = SaveTick::checkMark(32, 32);
  // One move and two lines. On a 32 square the points are (5.12, 17.28), (12.8, 24.64) and (27.52,
  // 8.32): y grows downwards, so the stroke dips and then rises to the right.
  ASSERT_EQ(tick.elementCount(), 3);
  EXPECT_EQ(QPointF(tick.elementAt(0)), QPointF(0.16 * 32, 0.54 * 32));
  EXPECT_EQ(QPointF(tick.elementAt(1)), QPointF(0.40 * 32, 0.77 * 32));
  EXPECT_EQ(QPointF(tick.elementAt(2)), QPointF(0.86 * 32, 0.26 * 32));
}

}  // namespace
}  // namespace kelvo
