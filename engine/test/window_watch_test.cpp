// The engine window's lifecycle: minimising or hiding the window that holds
// the view tells the listeners "hidden", restoring or showing it "shown";
// a change of focus or activation tells them nothing.
#include "window_watch.h"

#include <QApplication>
#include <QEvent>
#include <QTest>
#include <QWidget>

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace kelvo::engine {
namespace {

using Lifecycle = EngineContext::Lifecycle;

TEST(WindowWatchTest, FollowsTheHoldingWindowBetweenHiddenAndShownButNotItsFocus) {
  auto* view = new QWidget();
  auto* watch = new WindowWatch(view);
  std::vector<Lifecycle> told;
  auto owner = std::make_unique<QObject>();
  watch->listen(owner.get(), [&](Lifecycle change) { told.push_back(change); });

  // The host embeds the view in its window, made hidden and shown later.
  QWidget window;
  window.resize(200, 100);
  view->setParent(&window);
  view->show();
  EXPECT_TRUE(told.empty());
  window.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
  EXPECT_TRUE(told.empty());

  window.showMinimized();
  EXPECT_EQ(told, std::vector<Lifecycle>{Lifecycle::hidden});
  EXPECT_TRUE(watch->hidden());
  window.showNormal();
  EXPECT_EQ(told, (std::vector<Lifecycle>{Lifecycle::hidden, Lifecycle::shown}));

  // Another window takes the focus and gives it back: nothing to tell.
  QWidget other;
  other.show();
  other.activateWindow();
  QEvent deactivate(QEvent::WindowDeactivate);
  QApplication::sendEvent(&window, &deactivate);
  QEvent activate(QEvent::WindowActivate);
  QApplication::sendEvent(&window, &activate);
  QEvent focusChange(QEvent::ActivationChange);
  QApplication::sendEvent(&window, &focusChange);
  EXPECT_EQ(told.size(), 2u);

  window.hide();
  window.show();
  EXPECT_EQ(told, (std::vector<Lifecycle>{Lifecycle::hidden, Lifecycle::shown, Lifecycle::hidden, Lifecycle::shown}));

  // A listener whose owner is gone is not called.
  owner.reset();
  window.showMinimized();
  EXPECT_EQ(told.size(), 4u);
  EXPECT_TRUE(watch->hidden());
}

}  // namespace
}  // namespace kelvo::engine
