// The wheel rule of every page: over a control without the focus the wheel
// scrolls the nearest scroll area that can move, never the control; with
// the focus the control takes it.
#include "kit_window.h"
#include "wheel_turn.h"

#include <QComboBox>
#include <QScrollArea>
#include <QScrollBar>
#include <QSlider>
#include <QSpinBox>
#include <QVBoxLayout>

#include <gtest/gtest.h>

#include <functional>

namespace kelvo {
namespace {

// A page that scrolls, holding a sheet of its own that scrolls too, each
// with a slider, a choice and a number box among tall fillers.
struct NestedPages {
  QWidget* page = nullptr;
  QScrollArea* outer = nullptr;
  QScrollArea* inner = nullptr;
  std::vector<QWidget*> outerControls, innerControls;

  static QWidget* filler() {
    auto* tall = new QWidget;
    tall->setFixedHeight(500);
    return tall;
  }
  static std::vector<QWidget*> controls(QVBoxLayout* column) {
    auto* slider = new QSlider(Qt::Horizontal);
    slider->setRange(0, 100);
    slider->setValue(50);
    auto* choice = new QComboBox;
    choice->addItems({"one", "two", "three"});
    choice->setCurrentIndex(1);
    auto* number = new QSpinBox;
    number->setValue(5);
    std::vector<QWidget*> made{slider, choice, number};
    for (QWidget* control : made) column->addWidget(control);
    return made;
  }

  NestedPages() {
    page = new QWidget;
    auto* layout = new QVBoxLayout(page);
    outer = new QScrollArea;
    outer->setWidgetResizable(true);
    layout->addWidget(outer);
    auto* content = new QWidget;
    auto* column = new QVBoxLayout(content);
    column->addWidget(filler());
    outerControls = controls(column);
    inner = new QScrollArea;
    inner->setWidgetResizable(true);
    inner->setFixedHeight(200);
    auto* sheet = new QWidget;
    auto* sheetColumn = new QVBoxLayout(sheet);
    sheetColumn->addWidget(filler());
    innerControls = controls(sheetColumn);
    sheetColumn->addWidget(filler());
    inner->setWidget(sheet);
    column->addWidget(inner);
    column->addWidget(filler());
    outer->setWidget(content);
  }
};

int valueOf(QWidget* control) {
  if (auto* slider = qobject_cast<QSlider*>(control)) return slider->value();
  if (auto* choice = qobject_cast<QComboBox*>(control)) return choice->currentIndex();
  return qobject_cast<QSpinBox*>(control)->value();
}

TEST(PageWheel, TheWheelScrollsTheNearestScrollAreaAndChangesOnlyAFocusedControl) {
  NestedPages made;
  testing::KitWindow window([&] { return made.page; }, QSize(600, 500));
  QCoreApplication::processEvents();
  struct Case {
    const char* where;
    std::vector<QWidget*> controls;
    QScrollArea* scrolled;
    QScrollArea* still;
  };
  const std::vector<Case> cases{{"in the page", made.outerControls, made.outer, made.inner},
                                {"in the sheet", made.innerControls, made.inner, made.outer}};
  for (const Case& c : cases) {
    for (QWidget* control : c.controls) {
      SCOPED_TRACE(std::string(c.where) + ": " + control->metaObject()->className());
      made.outer->ensureWidgetVisible(control->parentWidget() == made.inner->widget() ? made.inner : control, 0, 0);
      made.inner->ensureWidgetVisible(control, 0, 0);
      made.page->setFocus();
      QCoreApplication::processEvents();
      ASSERT_FALSE(control->hasFocus());
      const int value = valueOf(control);
      const int scrolled = c.scrolled->verticalScrollBar()->value();
      const int still = c.still->verticalScrollBar()->value();
      testing::turnWheel(control, -1);  // up: every area here can go up
      EXPECT_EQ(valueOf(control), value) << "the wheel changed a control without the focus";
      EXPECT_FALSE(control->hasFocus()) << "the wheel gave the control the focus";
      EXPECT_LT(c.scrolled->verticalScrollBar()->value(), scrolled) << "the nearest scroll area did not scroll";
      EXPECT_EQ(c.still->verticalScrollBar()->value(), still) << "another scroll area scrolled";

      // Given the focus by a click or Tab, the control takes the wheel.
      control->setFocus(Qt::TabFocusReason);
      ASSERT_TRUE(control->hasFocus());
      const int before = valueOf(control);
      testing::turnWheel(control, 1);
      EXPECT_NE(valueOf(control), before) << "a focused control did not take the wheel";
    }
  }
}

// A sheet at its end passes the wheel on to the page around it.
TEST(PageWheel, AScrollAreaThatCannotMovePassesTheWheelOutwards) {
  NestedPages made;
  testing::KitWindow window([&] { return made.page; }, QSize(600, 500));
  QCoreApplication::processEvents();
  QWidget* slider = made.innerControls.front();
  made.outer->ensureWidgetVisible(made.inner, 0, 0);
  made.inner->verticalScrollBar()->setValue(0);
  QCoreApplication::processEvents();
  const int outer = made.outer->verticalScrollBar()->value();
  ASSERT_GT(outer, 0);
  testing::turnWheel(slider, -1);
  EXPECT_EQ(valueOf(slider), 50);
  EXPECT_LT(made.outer->verticalScrollBar()->value(), outer);
}

// A tool bar's controls, in no scroll area, keep their values as well.
TEST(PageWheel, AControlInNoScrollAreaTakesTheWheelOnlyWithTheFocus) {
  QWidget* bar = new QWidget;
  auto* column = new QVBoxLayout(bar);
  const std::vector<QWidget*> controls = NestedPages::controls(column);
  testing::KitWindow window([&] { return bar; }, QSize(400, 300));
  QCoreApplication::processEvents();
  for (QWidget* control : controls) {
    SCOPED_TRACE(control->metaObject()->className());
    bar->setFocus();
    QCoreApplication::processEvents();
    const int value = valueOf(control);
    testing::turnWheel(control, 1);
    EXPECT_EQ(valueOf(control), value) << "the wheel changed a control without the focus";
    EXPECT_FALSE(control->hasFocus()) << "the wheel gave the control the focus";
    control->setFocus(Qt::TabFocusReason);
    testing::turnWheel(control, 1);
    EXPECT_NE(valueOf(control), value) << "a focused control did not take the wheel";
  }
}

}  // namespace
}  // namespace kelvo
