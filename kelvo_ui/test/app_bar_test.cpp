// The app bar's fitting by fixed widths (where the hints action goes, what
// overflows and where the "More" button stands), and its "More" menu on a
// real window.
#include "navigation/app_bar.h"

#include "kit_window.h"
#include "navigation/nav_buttons.h"
#include "paint/neon_icon.h"
#include "test_support.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QVBoxLayout>

#include <gtest/gtest.h>

namespace kelvo {
namespace {

using testing::KitWindow;

// The widths in these tests come from one sum: the room is the bar's width less 104, and an icon,
// a text button, a bar action, the hints action and More each take 48 of it.
class AppBarFit : public ::testing::Test {
 protected:
  void SetUp() override { ThemeController::instance().setThemes(AppTheme::light(), AppTheme::dark()); }

  // The shown actions of a bar `width` wide, by name ("More" for the menu
  // button, "hints" for the hints action).
  static std::vector<std::string> shownAt(KelvoAppBar& bar, int width) {
    // One shown parent, made on the first call and never deleted, serves all the bars. Each bar is
    // a local of its test and leaves the parent when it is destroyed.
    static QWidget* holder = [] {
      auto* h = new QWidget;
      h->resize(1000, 100);
      h->show();
      return h;
    }();
    // Only a bar's first call reparents it. setParent hides a widget, so show has to follow.
    if (bar.parentWidget() != holder) {
      bar.setParent(holder);
      bar.show();
    }
    bar.resize(width, 56);
    std::vector<std::string> names;
    for (QWidget* w : bar.shownActions()) {
      // The bar's own two buttons are told apart by pointer; the others answer with the name the
      // test gave them.
      if (w == bar.moreButton()) names.push_back("More");
      else if (w == bar.hintsAction()) names.push_back("hints");
      else names.push_back(w->objectName().toStdString());
    }
    return names;
  }
  // Returns the same widget, so it can be named inside an action list.
  static QWidget* named(QWidget* w, const char* name) {
    w->setObjectName(QString::fromLatin1(name));
    return w;
  }
  // The cast holds because named hands back the very pointer it was given. The callback stays
  // empty, as the fitting tests press nothing.
  static BarAction* action(const char* name) {
    return static_cast<BarAction*>(named(new BarAction(QStringLiteral("star"), QString::fromLatin1(name), {}), name));
  }
};

TEST_F(AppBarFit, AWideBarShowsEverythingWithTheHintsActionAfterTheLastBarAction) {
  KelvoAppBar bar({.title = QStringLiteral("Trash"),
                   .actions = {action("a"), named(new IconButton(QStringLiteral("sort")), "icon"), action("b"),
                               named(new QPushButton(QStringLiteral("Done")), "text")}});
  // The hints action follows "b", the last BarAction, and not the text button at the end of the
  // list.
  EXPECT_EQ(shownAt(bar, 900), (std::vector<std::string>{"a", "icon", "b", "hints", "text"}));
  EXPECT_TRUE(bar.overflow().empty());
  EXPECT_TRUE(bar.moreButton()->isHidden());
}

TEST_F(AppBarFit, OtherControlsStayAndTheHintsActionOverflowsAtTheBoundary) {
  // icon + text + hints = 144, against W - 104.
  KelvoAppBar bar({.actions = {named(new IconButton(QStringLiteral("sort")), "icon"),
                               named(new QPushButton(QStringLiteral("Done")), "text")}});
  // 248 - 104 = 144 is an exact fit. One pixel less leaves 143, and the hints action gives its
  // place to More.
  EXPECT_EQ(shownAt(bar, 248), (std::vector<std::string>{"icon", "text", "hints"}));
  EXPECT_EQ(shownAt(bar, 247), (std::vector<std::string>{"icon", "text", "More"}));
  ASSERT_EQ(bar.overflow().size(), 1u);
  EXPECT_EQ(bar.overflow().front(), bar.hintsAction());
  // The room is only 16 here, yet the icon and the text button remain: only bar actions and the
  // hints action can overflow.
  EXPECT_EQ(shownAt(bar, 120), (std::vector<std::string>{"icon", "text", "More"}));  // they stay even when they do not fit
  EXPECT_FALSE(bar.moreButton()->isHidden());
}

TEST_F(AppBarFit, ATitleControlKeeps72More) {
  KelvoAppBar bar({.titleWidget = new QLabel(QStringLiteral("custom")),
                   .actions = {named(new IconButton(QStringLiteral("sort")), "icon"),
                               named(new QPushButton(QStringLiteral("Done")), "text")}});
  // 320 - 104 - 72 = 144, again exactly icon, text and hints. At 319 the room is 143.
  EXPECT_EQ(shownAt(bar, 320), (std::vector<std::string>{"icon", "text", "hints"}));
  EXPECT_EQ(shownAt(bar, 319), (std::vector<std::string>{"icon", "text", "More"}));
}

TEST_F(AppBarFit, SpacersCountTheirWidthOrNothing) {
  KelvoAppBar eight({.actions = {named(new IconButton(QStringLiteral("sort")), "icon"), named(barSpacer(8), "gap")}});
  // The room is 208 - 104 = 104, an exact fit, so the gap's 8 pixels decide the boundary.
  EXPECT_EQ(shownAt(eight, 208), (std::vector<std::string>{"icon", "gap", "hints"}));  // 48 + 8 + 48 = 104
  EXPECT_EQ(shownAt(eight, 207), (std::vector<std::string>{"icon", "gap", "More"}));
  KelvoAppBar none(
      {.actions = {named(new IconButton(QStringLiteral("sort")), "icon"), named(barSpacer(std::nullopt), "gap")}});
  // A spacer without a width counts as 0 but is still listed among the shown actions, so the
  // boundary moves down by 8 to 200.
  EXPECT_EQ(shownAt(none, 200), (std::vector<std::string>{"icon", "gap", "hints"}));  // 48 + 0 + 48 = 96
  EXPECT_EQ(shownAt(none, 199), (std::vector<std::string>{"icon", "gap", "More"}));
}

TEST_F(AppBarFit, OnceOneBarActionOverflowsEveryLaterOneDoesAndMoreTakesTheirPlace) {
  KelvoAppBar bar({.actions = {action("a"), action("b"), action("c"), named(new IconButton(QStringLiteral("x")), "icon")}});
  // Items a b c hints icon (240); room after More and icon: W - 104 - 96.
  EXPECT_EQ(shownAt(bar, 344), (std::vector<std::string>{"a", "b", "c", "hints", "icon"}));
  // The room of 239 is short of 240, so More comes in. After More and the icon 143 is left: "a"
  // and "b" take 96, and "c" would need 144. The hints action follows "c" into the overflow.
  EXPECT_EQ(shownAt(bar, 343), (std::vector<std::string>{"a", "b", "More", "icon"}));
  ASSERT_EQ(bar.overflow().size(), 2u);
  EXPECT_EQ(bar.overflow()[0]->objectName(), QStringLiteral("c"));
  // 248 - 200 = 48 fits "a" alone. One pixel less leaves 47, and no bar action remains.
  EXPECT_EQ(shownAt(bar, 248), (std::vector<std::string>{"a", "More", "icon"}));
  ASSERT_EQ(bar.overflow().size(), 3u);
  EXPECT_EQ(bar.overflow()[0]->objectName(), QStringLiteral("b"));
  // Overflow keeps the bar's order, so the hints action comes after "b" and "c".
  EXPECT_EQ(bar.overflow()[2], bar.hintsAction());
  EXPECT_EQ(shownAt(bar, 247), (std::vector<std::string>{"More", "icon"}));
}

TEST_F(AppBarFit, WithoutHintsThereIsNoMoreButtonUnlessBarActionsOverflow) {
  KelvoAppBar bar({.showHints = false, .actions = {named(new IconButton(QStringLiteral("x")), "icon")}});
  EXPECT_EQ(bar.hintsAction(), nullptr);
  // The room is negative at 60, but the icon cannot overflow, and with nothing in the overflow
  // More has no reason to show.
  EXPECT_EQ(shownAt(bar, 60), (std::vector<std::string>{"icon"}));
  KelvoAppBar empty({.title = QString()});
  // An empty title makes no label at all, rather than an empty one.
  EXPECT_EQ(empty.findChild<QLabel*>(QStringLiteral("Title")), nullptr);  // only Back and Forward on the left
  EXPECT_NE(empty.navButtons(), nullptr);
}

TEST_F(AppBarFit, TheSearchDecorationWrapsTheFieldWithItsGlyphAndButton) {
  auto* field = new QLineEdit;
  auto* clear = new IconButton(QStringLiteral("close"), QStringLiteral("Clear"));
  // The field and the button become children of the box, so the unique_ptr frees all three.
  std::unique_ptr<QWidget> box(kelvoSearchDecoration(field, clear));
  EXPECT_EQ(field->placeholderText(), QStringLiteral("Search your photos (e.g. red car at night)"));
  EXPECT_EQ(field->parentWidget(), box.get());
  EXPECT_EQ(clear->parentWidget(), box.get());
  EXPECT_EQ(box->layout()->contentsMargins(), QMargins(12, 12, 12, 12));
  EXPECT_NE(box->findChild<NeonIcon*>(), nullptr);
}

// A page with a bar too narrow for its hints action, and one control with
// a tooltip below it.
QWidget* narrowPage(int* pressed) {
  // `pressed` counts runs of the Share action. The caller's counter has to outlive the page, whose
  // callback keeps the pointer.
  auto* page = new QWidget;
  auto* column = new QVBoxLayout(page);
  column->setContentsMargins(0, 0, 0, 0);
  auto* bar = new KelvoAppBar(
      {.title = QStringLiteral("Photos"),
       .actions = {new BarAction(QStringLiteral("share"), QStringLiteral("Share"), [pressed] { ++*pressed; }),
                   new QPushButton(QStringLiteral("Select"))}});
  bar->setObjectName(QStringLiteral("Bar"));
  column->addWidget(bar);
  auto* shutter = new QPushButton(QStringLiteral("Take"));
  shutter->setToolTip(QStringLiteral("Take a photo"));
  column->addWidget(shutter, 0, Qt::AlignCenter);
  return page;
}

TEST(AppBarMore, TheMenuListsTheOverflowedActionsAndRunsTheChosenOne) {
  int pressed = 0;
  // The counter is declared before the window, so it is still alive while the window and its
  // callbacks are destroyed.
  KitWindow w([&pressed] { return narrowPage(&pressed); }, QSize(230, 500));
  auto* bar = w.page()->findChild<KelvoAppBar*>(QStringLiteral("Bar"));
  ASSERT_NE(bar, nullptr);
  ASSERT_FALSE(bar->moreButton()->isHidden());
  EXPECT_EQ(bar->moreButton()->toolTip(), QStringLiteral("More"));
  // Share and the hints action both overflow at this width, which gives the menu its two rows;
  // Select is a plain button and stays in the bar.
  ASSERT_EQ(bar->overflow().size(), 2u);

  QTest::mouseClick(bar->moreButton(), Qt::LeftButton);
  // Depth counts the page and whatever is open over it: 1 for the page alone, 2 with the menu.
  ASSERT_EQ(w.depth(), 2u);
  QWidget* menu = w.top();
  // The rows are expected in overflow order: Share first, then the hints action.
  const auto rows = menu->findChildren<QAbstractButton*>();
  ASSERT_EQ(rows.size(), 2);
  EXPECT_EQ(rows[0]->text(), QStringLiteral("Share"));
  EXPECT_EQ(rows[1]->text(), QStringLiteral("Show hints"));
  EXPECT_EQ(rows[1]->height(), 56);
  auto* circle = rows[1]->findChild<KelvoIconCircle*>();
  ASSERT_NE(circle, nullptr);
  EXPECT_EQ(circle->icon(), QStringLiteral("help_outline"));
  EXPECT_EQ(circle->colour(), themeOf().scheme.primary);
  EXPECT_EQ(circle->width(), 40);
  QTest::mouseClick(rows[0], Qt::LeftButton);
  // The action may run after the click has returned, so the test waits for the counter. By then
  // the menu has to be gone too.
  ASSERT_TRUE(testing::waitUntil([&] { return pressed == 1; }));
  EXPECT_EQ(w.depth(), 1u);

  // "Show hints" from the menu opens the hints page as the bar button would.
  QTest::mouseClick(bar->moreButton(), Qt::LeftButton);
  QTest::mouseClick(w.top()->findChildren<QAbstractButton*>()[1], Qt::LeftButton);
  // Depth alone proves nothing here, since the menu also makes it 2; the name tells that the hints
  // page has taken its place.
  ASSERT_TRUE(testing::waitUntil([&] { return w.depth() == 2u && w.top()->objectName() == QStringLiteral("HintsView"); }));
  // The key goes to whatever holds the focus, as a real key press would.
  QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
  ASSERT_TRUE(testing::waitUntil([&] { return w.depth() == 1u; }));
}

TEST(AppBarMore, AnEscapedMenuRunsNothing) {
  int pressed = 0;
  KitWindow w([&pressed] { return narrowPage(&pressed); }, QSize(230, 500));
  auto* bar = w.page()->findChild<KelvoAppBar*>(QStringLiteral("Bar"));
  QTest::mouseClick(bar->moreButton(), Qt::LeftButton);
  ASSERT_EQ(w.depth(), 2u);
  QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
  ASSERT_TRUE(testing::waitUntil([&] { return w.depth() == 1u; }));
  // Gives a late callback its chance to run; without this, a press still in the queue would go
  // unnoticed.
  QCoreApplication::processEvents();
  EXPECT_EQ(pressed, 0);
}

}  // namespace
}  // namespace kelvo
