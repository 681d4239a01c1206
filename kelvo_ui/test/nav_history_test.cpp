// The back and forward history with a real navigator and real buttons,
// offscreen.
#include "icon_button.h"
#include "navigation/nav_buttons.h"
#include "navigator.h"
#include "overlay_host.h"

#include "test_support.h"

#include <QLabel>
#include <QSignalSpy>
#include <QTest>
#include <QVBoxLayout>

#include <gtest/gtest.h>

namespace kelvo {
namespace {

// A page with the Back and Forward buttons, counting how often it was built.
class Page : public QWidget {
 public:
  explicit Page(const QString& name) {
    setObjectName(name);
    auto* layout = new QVBoxLayout(this);
    buttons = new NavButtons({}, this);
    layout->addWidget(buttons);
    layout->addWidget(new QLabel(name, this));
  }
  NavButtons* buttons;
};

// Each test gets its own window and navigator, but NavHistory is one object shared by the whole
// process, so SetUp has to clear what an earlier test left on its Forward list.
class App : public ::testing::Test {
 protected:
  void SetUp() override {
    root.resize(480, 320);
    OverlayHost::install(&root);
    navigator = new Navigator(&root);
    navigator->resize(root.size());
    // The history learns of pages by observing the navigator, so it is added before the home page
    // is pushed.
    navigator->addObserver(&NavHistory::instance());
    (void)navigator->push(route(QStringLiteral("home")));
    root.show();
    emptyHistory();
  }

  // Closing a full-screen dialog page empties the Forward list.
  void emptyHistory() {
    (void)navigator->push(std::make_unique<PageRoute>([] { return new QWidget; }, RouteSettings{}, true));
    navigator->pop();
    // The history reports its changes from the event loop, so the loop runs here before the test
    // starts. Otherwise a change left over from SetUp could be counted by a test's own spy.
    settle();
    // A failed ASSERT leaves just this helper, but as SetUp calls it, googletest then skips the
    // test body.
    ASSERT_EQ(NavHistory::instance().forwardCount(), 0u);
  }

  // The name serves three ends: the key in built, the page's object name and label, and the
  // route's settings, by which the tests tell which page is on top.
  std::unique_ptr<PageRoute> route(const QString& name) {
    return std::make_unique<PageRoute>(
        [this, name] {
          // Counted inside the builder, so a page that is opened again from the history shows up
          // as a second build.
          ++built[name];
          return new Page(name);
        },
        RouteSettings{name, {}});
  }

  // The cast holds only while the current route was made by route(). The bare QWidget pages and
  // the pop-ups have no buttons to reach.
  Page* top() const { return static_cast<Page*>(navigator->current()->content()); }
  static void settle() { QCoreApplication::processEvents(); }

  QWidget root;
  Navigator* navigator = nullptr;
  std::map<QString, int> built;
};

TEST_F(App, OnTheHomePageBothButtonsAreDisabled) {
  settle();
  EXPECT_FALSE(top()->buttons->backButton()->isEnabled());
  EXPECT_FALSE(top()->buttons->forwardButton()->isEnabled());
  EXPECT_EQ(top()->buttons->backButton()->toolTip(), QStringLiteral("Back"));
  EXPECT_EQ(top()->buttons->forwardButton()->toolTip(), QStringLiteral("Forward"));
}

TEST_F(App, BackThenForwardReopensTheSamePageFreshlyBuilt) {
  (void)navigator->push(route(QStringLiteral("album")));
  settle();
  EXPECT_TRUE(top()->buttons->backButton()->isEnabled());
  QTest::mouseClick(top()->buttons->backButton(), Qt::LeftButton);
  settle();
  EXPECT_EQ(navigator->current()->settings().name, QStringLiteral("home"));
  EXPECT_TRUE(top()->buttons->forwardButton()->isEnabled());

  QTest::mouseClick(top()->buttons->forwardButton(), Qt::LeftButton);
  settle();
  EXPECT_EQ(navigator->current()->settings().name, QStringLiteral("album"));
  // The push built the album once. Back closed that page and Forward ran the same builder again,
  // which makes two.
  EXPECT_EQ(built[QStringLiteral("album")], 2);
  EXPECT_FALSE(top()->buttons->forwardButton()->isEnabled());
}

TEST_F(App, TheSystemBackActionAndAPlainPopMakeForwardEntriesToo) {
  (void)navigator->push(route(QStringLiteral("a")));
  // Alt+Left goes to the navigator itself and not to a button, so this checks the keyboard path.
  // One route left means that just home remains.
  QTest::keyClick(navigator, Qt::Key_Left, Qt::AltModifier);
  settle();
  EXPECT_EQ(navigator->routes().size(), 1u);
  (void)navigator->push(route(QStringLiteral("b")));
  navigator->pop();
  settle();
  // One entry from the key and one from pop(). Pushing b did not clear the entry for a, or the
  // count would be 1.
  EXPECT_EQ(NavHistory::instance().forwardCount(), 2u);
}

TEST_F(App, OpeningAnotherPageLeavesTheListAndForwardGoesNewestFirst) {
  (void)navigator->push(route(QStringLiteral("older")));
  navigator->pop();
  (void)navigator->push(route(QStringLiteral("newer")));
  navigator->pop();
  settle();
  // The list holds older and then newer, and forward() takes from its newest end. The new page is
  // current as soon as forward() returns, so the name is checked without settling.
  NavHistory::instance().forward();
  EXPECT_EQ(navigator->current()->settings().name, QStringLiteral("newer"));
  navigator->pop();  // newer goes back on the list
  settle();
  NavHistory::instance().forward();
  EXPECT_EQ(navigator->current()->settings().name, QStringLiteral("newer"));
  // Called while newer is still open, so older opens on top of it and the list runs empty.
  NavHistory::instance().forward();
  EXPECT_EQ(navigator->current()->settings().name, QStringLiteral("older"));
  EXPECT_FALSE(NavHistory::instance().canForward());
}

TEST_F(App, APageClosedWithAnAnswerIsNotOfferedForForward) {
  (void)navigator->push(route(QStringLiteral("editor")));
  // Popping with a value hands back a result. Reopening such a page would ask again for an answer
  // already given, so no entry is made.
  navigator->pop(QStringLiteral("/tmp/edited.jpg"));
  settle();
  EXPECT_EQ(NavHistory::instance().forwardCount(), 0u);
  EXPECT_FALSE(NavHistory::instance().canForward());
}

TEST_F(App, PopupsLeaveTheListAloneAndAFullScreenDialogEmptiesIt) {
  (void)navigator->push(route(QStringLiteral("a")));
  navigator->pop();
  for (Route::Kind kind : {Route::Kind::Dialog, Route::Kind::Sheet, Route::Kind::Popup}) {
    PopupRoute::Options options;
    options.kind = kind;
    (void)navigator->push(std::make_unique<PopupRoute>([] { return new QLabel(QStringLiteral("pop-up")); }, options));
    navigator->pop();
  }
  settle();
  // The one entry is the page a, closed before the loop. The three kinds of pop-up neither added
  // to the list nor cleared it.
  EXPECT_EQ(NavHistory::instance().forwardCount(), 1u);
  (void)navigator->push(std::make_unique<PageRoute>([] { return new QWidget; }, RouteSettings{}, true));
  navigator->pop();
  settle();
  EXPECT_EQ(NavHistory::instance().forwardCount(), 0u);
}

TEST_F(App, ChangesAreToldAfterTheNavigatorsOperationNotDuringIt) {
  // Made after SetUp has settled, so the changes from emptying the history are not counted.
  QSignalSpy spy(&NavHistory::instance(), &NavHistory::changed);
  (void)navigator->push(route(QStringLiteral("a")));
  navigator->pop();
  EXPECT_EQ(spy.count(), 0);
  settle();
  // The push and the pop ran without the event loop between them, and together they give a single
  // signal.
  EXPECT_EQ(spy.count(), 1);
}

// Runs without the fixture so that the navigator's life can end in the middle of the test.
TEST(NavHistoryWithoutNavigator, ForwardIsDisabledWhenTheEntrysNavigatorIsGone) {
  {
    QWidget root;
    // A child of root, so it is destroyed with root at the end of the block while the history
    // lives on.
    auto* navigator = new Navigator(&root);
    navigator->addObserver(&NavHistory::instance());
    (void)navigator->push(std::make_unique<PageRoute>([] { return new QWidget; }));
    (void)navigator->push(std::make_unique<PageRoute>([] { return new QWidget; }));
    // Two pages were pushed, so this pop closes the upper one and leaves a page beneath it.
    navigator->pop();
    EXPECT_TRUE(NavHistory::instance().canForward());
  }
  EXPECT_FALSE(NavHistory::instance().canForward());
  NavHistory::instance().forward();  // does nothing
}

}  // namespace
}  // namespace kelvo
