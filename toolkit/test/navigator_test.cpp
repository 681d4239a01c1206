// The navigator with real widgets offscreen: results as tasks, observers,
// replace and remove, closing guards, pop-up routes in the overlay host.
#include "navigator.h"
#include "overlay_host.h"

#include "test_support.h"

#include <QApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QLabel>
#include <QLineEdit>
#include <QVBoxLayout>
#include <QTest>

#include <gtest/gtest.h>

#include <functional>
#include <optional>

namespace kelvo {
namespace {

// Writes each callback as one line of text, so that a test can compare the whole history, order
// included, with a single expectation. A pop with no route beneath is written as going to "-".
struct Recorder : NavigatorObserver {
  std::vector<std::string> log;
  void didPush(Route* r, Route*) override { log.push_back("push " + r->settings().name.toStdString()); }
  void didPop(Route* r, Route* p) override {
    log.push_back("pop " + r->settings().name.toStdString() + " to " + (p ? p->settings().name.toStdString() : "-"));
  }
  void didRemove(Route* r, Route*) override { log.push_back("remove " + r->settings().name.toStdString()); }
  void didReplace(Route* n, Route* o) override {
    log.push_back("replace " + o->settings().name.toStdString() + " by " + n->settings().name.toStdString());
  }
};

std::unique_ptr<PageRoute> page(const QString& name) {
  // The builder keeps its own copy of the name, because it may run after the caller's string is
  // gone.
  return std::make_unique<PageRoute>([name] { return new QLabel(name); }, RouteSettings{name, {}});
}

// A 400 by 300 window with an overlay host and a navigator showing one page. The observer is added
// before that page is pushed, so every log starts with "push home" and every route count includes
// home.
class Window {
 public:
  Window() {
    root.resize(400, 300);
    OverlayHost::install(&root);
    navigator = new Navigator(&root);
    navigator->resize(root.size());
    navigator->addObserver(&recorder);
    (void)navigator->push(page(QStringLiteral("home")));
    root.show();
  }
  QWidget root;
  Navigator* navigator;
  Recorder recorder;
};

TEST(Navigator, PushAnswersTheResultOfThePopAsATaskAndObserversHearBoth) {
  Window w;
  // The task is taken before the pop and read after it: the 42 given to pop() is what the waiter
  // receives, as an int in an optional.
  auto task = w.navigator->pushFor<int>(page(QStringLiteral("editor")));
  Route* editor = w.navigator->current();
  EXPECT_EQ(editor->settings().name, QStringLiteral("editor"));
  EXPECT_TRUE(editor->content()->isVisible());
  EXPECT_FALSE(w.navigator->routes().front()->content()->isVisible());  // the page below waits hidden
  EXPECT_TRUE(w.navigator->pop(42));
  EXPECT_EQ(testing::run(std::move(task)), std::optional<int>(42));
  EXPECT_TRUE(w.navigator->routes().front()->content()->isVisible());
  EXPECT_EQ(w.recorder.log, (std::vector<std::string>{"push home", "push editor", "pop editor to home"}));
  // The first route never pops.
  EXPECT_FALSE(w.navigator->canPop());
  EXPECT_FALSE(w.navigator->pop());
}

// Three ways for a route to end without a pop. The route a is replaced with a result, which
// reaches its waiter; b is removed and c replaced without one, so their waiters get an empty
// value.
TEST(Navigator, ReplaceAndRemoveAnswerNothingToTheirWaiters) {
  Window w;
  auto a = w.navigator->push(page(QStringLiteral("a")));
  // Passed as a std::string on purpose: std::any_cast needs the exact type, and a bare literal
  // would be held as a character pointer.
  auto b = w.navigator->pushReplacement(page(QStringLiteral("b")), std::string("handed over"));
  EXPECT_EQ(std::any_cast<std::string>(testing::run(std::move(a))), "handed over");
  // Kept now, because b is no longer the current route once c lies on top of it.
  Route* bRoute = w.navigator->current();
  auto c = w.navigator->push(page(QStringLiteral("c")));
  w.navigator->removeRoute(bRoute);
  EXPECT_FALSE(testing::run(std::move(b)).has_value());
  w.navigator->replace(w.navigator->current(), page(QStringLiteral("d")));
  EXPECT_FALSE(testing::run(std::move(c)).has_value());
  EXPECT_EQ(w.navigator->current()->settings().name, QStringLiteral("d"));
  EXPECT_TRUE(w.navigator->current()->content()->isVisible());
  // A replacement is reported as one event with the old and the new name, not as a removal and a
  // push.
  EXPECT_EQ(w.recorder.log, (std::vector<std::string>{"push home", "push a", "replace a by b", "push c", "remove b",
                                                      "replace c by d"}));
}

// A page whose consent the test controls. The counter tells a page that was asked and refused from
// one that was never asked.
class GuardedPage : public QLabel, public ClosingGuard {
 public:
  bool allow = false;
  int asked = 0;
  QCoro::Task<bool> mayClose() override {
    ++asked;
    co_return allow;
  }
};

TEST(Navigator, APageThatGuardsItsClosingCanRefuseAPoliteClose) {
  Window w;
  GuardedPage* guarded = nullptr;
  (void)w.navigator->push(std::make_unique<PageRoute>([&guarded] { return guarded = new GuardedPage; }));
  // The refusal comes back as false and the page stays, so home and the guarded page still make
  // two routes.
  EXPECT_FALSE(testing::run(w.navigator->maybePop()));
  EXPECT_EQ(guarded->asked, 1);
  EXPECT_EQ(w.navigator->routes().size(), 2u);
  guarded->allow = true;
  EXPECT_TRUE(testing::run(w.navigator->maybePop()));
  EXPECT_EQ(w.navigator->routes().size(), 1u);
}

// A field that keeps every key and every click it gets.
class Greedy final : public QLineEdit {
 protected:
  // An accepted event does not travel on to the parent widgets. A back action that waited for
  // unhandled events to bubble up would therefore never see these.
  void keyPressEvent(QKeyEvent* event) override { event->accept(); }
  void mouseReleaseEvent(QMouseEvent* event) override { event->accept(); }
};

// Each way of going back is tried twice, from a field in a page and from a field in a dialog, and
// both fields swallow what they are sent. Afterwards come the two cases in which nothing may
// close.
TEST(Navigator, TheSystemBackActionClosesTheTopRouteWhereverTheFocusIs) {
  Window w;
  struct Case {
    const char* what;
    std::function<void(QWidget*)> send;
  };
  const Case cases[] = {
      {"Alt+Left", [](QWidget* to) { QTest::keyClick(to, Qt::Key_Left, Qt::AltModifier); }},
      {"the Back key", [](QWidget* to) { QTest::keyClick(to, Qt::Key_Back); }},
      {"the mouse's back button", [](QWidget* to) { QTest::mouseClick(to, Qt::BackButton); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Greedy* field = nullptr;
    (void)w.navigator->push(std::make_unique<PageRoute>([&field] {
      auto* page = new QWidget;
      field = new Greedy;
      (new QVBoxLayout(page))->addWidget(field);
      return page;
    }));
    c.send(field);
    // Runs what the close has queued before the routes are counted.
    QCoreApplication::processEvents();
    EXPECT_EQ(w.navigator->routes().size(), 1u);

    // A dialog on top closes first, from a field of its own.
    Greedy* inDialog = nullptr;
    (void)w.navigator->push(page(QStringLiteral("under")));
    PopupRoute::Options options;
    options.kind = Route::Kind::Dialog;
    (void)w.navigator->push(std::make_unique<PopupRoute>([&inDialog] { return inDialog = new Greedy; }, options));
    c.send(inDialog);
    QCoreApplication::processEvents();
    // Home, "under" and the dialog made three; one back action must take away the dialog alone.
    ASSERT_EQ(w.navigator->routes().size(), 2u);
    EXPECT_EQ(w.navigator->current()->settings().name, QStringLiteral("under"));
    // Leaves home as the single route, which the counts of the next case rely on.
    w.navigator->pop();
  }

  // A page that refuses stays; a key in another window is not this one's.
  GuardedPage* guarded = nullptr;
  (void)w.navigator->push(std::make_unique<PageRoute>([&guarded] { return guarded = new GuardedPage; }));
  QTest::keyClick(guarded, Qt::Key_Left, Qt::AltModifier);
  QCoreApplication::processEvents();
  EXPECT_EQ(guarded->asked, 1);
  EXPECT_EQ(w.navigator->routes().size(), 2u);
  // A widget without a parent is a window of its own, so its keys must not reach this navigator;
  // the count of questions stays at 1.
  Greedy elsewhere;
  elsewhere.show();
  QTest::keyClick(&elsewhere, Qt::Key_Left, Qt::AltModifier);
  QCoreApplication::processEvents();
  EXPECT_EQ(guarded->asked, 1);
}

// The arrow keys alone, or with Shift or Ctrl, move the cursor in a field
// and never go back; Alt+Left then does.
TEST(Navigator, ArrowKeysWithoutAltMoveTheCursorAndCloseNothing) {
  Window w;
  (void)w.navigator->push(page(QStringLiteral("under")));
  QLineEdit* field = nullptr;
  (void)w.navigator->push(std::make_unique<PageRoute>(
      [&field] {
        auto* page = new QWidget;
        field = new QLineEdit(QStringLiteral("one two"));
        (new QVBoxLayout(page))->addWidget(field);
        return page;
      },
      RouteSettings{QStringLiteral("field"), {}}));
  field->setFocus();
  // Puts the cursor at position 7, behind "one two", without a selection. That leaves room for
  // each step to the left: plain goes to 6, Shift to 5, and Ctrl to 4, where the second word
  // starts.
  field->end(false);
  // Ctrl with Alt is among them because it contains Alt and still must not go back. What it does
  // to the cursor is left open, so the check below skips it.
  const Qt::KeyboardModifiers modifiers[] = {Qt::NoModifier, Qt::ShiftModifier, Qt::ControlModifier,
                                             Qt::ControlModifier | Qt::AltModifier};
  for (const Qt::KeyboardModifiers with : modifiers) {
    SCOPED_TRACE(int(with));
    const int before = field->cursorPosition();
    QTest::keyClick(field, Qt::Key_Left, with);
    QCoreApplication::processEvents();
    EXPECT_EQ(w.navigator->current()->settings().name, QStringLiteral("field"));
    if (!(with & Qt::AltModifier)) {
      EXPECT_LT(field->cursorPosition(), before);
    }
  }
  QTest::keyClick(field, Qt::Key_Left, Qt::AltModifier);
  QCoreApplication::processEvents();
  EXPECT_EQ(w.navigator->current()->settings().name, QStringLiteral("under"));
  // Home and "under" remain, so one key press closed one route.
  EXPECT_EQ(w.navigator->routes().size(), 2u);
}

TEST(Navigator, PopupRoutesLieInTheOverlayHostAndTheBarrierDismisses) {
  Window w;
  PopupRoute::Options options;
  options.kind = Route::Kind::Dialog;
  options.barrierColor = QColor(0, 0, 0, 128);
  auto answer = w.navigator->push(std::make_unique<PopupRoute>(
      [] {
        auto* box = new QLabel(QStringLiteral("dialog"));
        box->setFixedSize(100, 50);
        return box;
      },
      options));
  OverlayHost* host = OverlayHost::of(&w.root);
  ASSERT_EQ(host->entries(OverlayHost::Layer::Routes).size(), 1u);
  OverlayEntry* entry = host->entries(OverlayHost::Layer::Routes).front();
  // The entry covers the whole window, not just the dialog, which is how clicks beside the box
  // reach it as clicks on the barrier.
  EXPECT_EQ(entry->geometry(), w.root.rect());
  Route* popup = w.navigator->current();
  // The navigator must be found from inside the pop-up, although its entry belongs to the overlay
  // host.
  EXPECT_EQ(Navigator::of(popup->content()), w.navigator);
  // Centred in the window: (400 - 100) / 2 = 150 and (300 - 50) / 2 = 125.
  EXPECT_EQ(popup->content()->geometry(), QRect(150, 125, 100, 50));
  EXPECT_TRUE(w.navigator->routes().front()->content()->isVisible());  // the page stays visible below
  // A tap on the content does nothing; one on the barrier closes with nothing.
  QTest::mouseClick(entry, Qt::LeftButton, {}, QPoint(200, 150));
  EXPECT_EQ(w.navigator->routes().size(), 2u);
  // The box covers x from 150 to 249 and y from 125 to 174, so the click at (200, 150) hit the
  // content, while (10, 10) lies outside it.
  QTest::mouseClick(entry, Qt::LeftButton, {}, QPoint(10, 10));
  EXPECT_FALSE(testing::run(std::move(answer)).has_value());
  EXPECT_EQ(w.navigator->routes().size(), 1u);
  EXPECT_TRUE(host->entries(OverlayHost::Layer::Routes).empty());
}

TEST(Navigator, APopupTakesTheKeyboardKeepsTabInsideAndGivesItBack) {
  Window w;
  QLineEdit* pageField = nullptr;
  (void)w.navigator->push(std::make_unique<PageRoute>([&pageField] {
    auto* page = new QWidget;
    pageField = new QLineEdit(page);
    return page;
  }));
  // A widget has the keyboard focus only while its window is the active one, so without this step
  // the focus checks would fail.
  QApplication::setActiveWindow(&w.root);
  pageField->setFocus();
  ASSERT_TRUE(pageField->hasFocus());
  QLineEdit* first = nullptr;
  QLineEdit* second = nullptr;
  PopupRoute::Options options;
  options.kind = Route::Kind::Dialog;
  (void)w.navigator->push(std::make_unique<PopupRoute>(
      [&first, &second] {
        auto* box = new QWidget;
        auto* layout = new QVBoxLayout(box);
        layout->addWidget(first = new QLineEdit(box));
        layout->addWidget(second = new QLineEdit(box));
        return box;
      },
      options));
  // Nothing in the test focuses this field; the pop-up has taken the keyboard by itself.
  EXPECT_TRUE(first->hasFocus());
  QTest::keyClick(first, Qt::Key_Tab);
  EXPECT_TRUE(second->hasFocus());
  // Tab on the last field must wrap to the first instead of leaving for the page's field beneath.
  QTest::keyClick(second, Qt::Key_Tab);
  EXPECT_TRUE(first->hasFocus());
  QTest::keyClick(first, Qt::Key_Escape);  // dismissible: Escape closes it
  QCoreApplication::processEvents();
  EXPECT_EQ(w.navigator->routes().size(), 2u);
  // The focus returns to the widget that had it before the pop-up opened.
  EXPECT_TRUE(pageField->hasFocus());
}

// A pop-up page that puts the keyboard on its second field when it shows.
class SecondFieldFirst final : public QWidget {
 public:
  SecondFieldFirst() {
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(first = new QLineEdit(this));
    layout->addWidget(second = new QLineEdit(this));
  }
  QLineEdit* first;
  QLineEdit* second;

 protected:
  void showEvent(QShowEvent* event) override {
    QWidget::showEvent(event);
    // Placed while the page is being shown, so a pop-up that afterwards focused its first field
    // regardless would undo it.
    second->setFocus();
  }
};

// The counterpart of the test above: there the page placed no focus and the first field got it,
// here the page's own choice must stand.
TEST(Navigator, APopupKeepsTheFocusItsPagePlaced) {
  Window w;
  (void)w.navigator->push(std::make_unique<PageRoute>([] { return new QWidget; }));
  QApplication::setActiveWindow(&w.root);
  SecondFieldFirst* page = nullptr;
  PopupRoute::Options options;
  options.kind = Route::Kind::Dialog;
  (void)w.navigator->push(std::make_unique<PopupRoute>([&page] { return page = new SecondFieldFirst; }, options));
  ASSERT_NE(page, nullptr);
  EXPECT_TRUE(page->second->hasFocus());
}

TEST(OverlayHost, EntriesStayInLayerOrderAndFollowTheWindowSize) {
  QWidget root;
  root.resize(300, 200);
  OverlayHost* host = OverlayHost::install(&root);
  // Installing twice gives the same host back, so callers need not check for one first.
  EXPECT_EQ(OverlayHost::install(&root), host);
  auto* tooltip = new OverlayEntry;
  auto* first = new OverlayEntry;
  auto* second = new OverlayEntry;
  // Inserted first on purpose: the tooltip must still end up above the routes that follow. Those
  // are inserted without a layer, which puts them in Routes.
  host->insert(tooltip, OverlayHost::Layer::Tooltips);
  host->insert(first);
  host->insert(second);
  EXPECT_EQ(host->entries(OverlayHost::Layer::Routes), (std::vector<OverlayEntry*>{first, second}));
  const auto children = root.children();
  // Among siblings, the order of the children is the stacking order, with later ones on top.
  EXPECT_LT(children.indexOf(first), children.indexOf(second));
  EXPECT_LT(children.indexOf(second), children.indexOf(tooltip));
  // Resized while hidden, so the size has to reach the entries by the time the window is shown and
  // its posted events are delivered.
  root.resize(500, 400);
  root.show();
  QCoreApplication::sendPostedEvents();
  EXPECT_EQ(second->geometry(), QRect(0, 0, 500, 400));
  first->remove();
  // The entry is still read after remove(), so it must not be deleted within that call.
  EXPECT_FALSE(first->mounted());
  EXPECT_EQ(host->entries(OverlayHost::Layer::Routes), (std::vector<OverlayEntry*>{second}));
}

}  // namespace
}  // namespace kelvo
