// The host's window hands the focus to the view it holds, and coming back
// to the window leaves the focus where it was inside the view; a window
// larger than its screen's free area is fitted into it.
#include "platform_window.h"
#include "window_fit.h"

#include <QApplication>
#include <QLineEdit>
#include <QScreen>
#include <QVBoxLayout>
#include <QWidget>

#include <gtest/gtest.h>

namespace kelvo::host {
namespace {

TEST(PlatformWindow, ComingBackToTheWindowLeavesTheFocusWhereItWasInTheView) {
  TopLevelWindow window;
  ASSERT_TRUE(window.CreateTopLevel("focus", {0, 0}, {400, 300}));
  auto* view = new QWidget;
  view->setFocusPolicy(Qt::StrongFocus);
  auto* layout = new QVBoxLayout(view);
  auto* field = new QLineEdit(view);
  layout->addWidget(field);
  window.EmbedChildView(view);
  ASSERT_TRUE(window.ShowNormal());
  QWidget* native = window.GetHandle();

  QEvent activated(QEvent::WindowActivate);
  QApplication::sendEvent(native, &activated);
  EXPECT_EQ(native->focusWidget(), view);  // nothing had it: the view takes it

  field->setFocus();
  ASSERT_EQ(native->focusWidget(), field);
  QEvent deactivated(QEvent::WindowDeactivate);
  QApplication::sendEvent(native, &deactivated);
  QApplication::sendEvent(native, &activated);
  EXPECT_EQ(native->focusWidget(), field);
  window.ReleaseNativeWindow();
}

TEST(PlatformWindow, AWindowIsFittedIntoItsScreensFreeArea) {
  struct Case {
    const char* what;
    WindowBox area;
    WindowBox fitted;
  };
  const WindowBox asked{10, 10, 1280, 720};
  const Case cases[] = {
      {"room to spare", {0, 0, 1600, 1000}, asked},
      {"a screen the window's size", {0, 0, 1280, 720}, {0, 0, 1280, 720}},
      {"a panel at the top", {0, 27, 1280, 693}, {0, 27, 1280, 693}},
      {"a smaller screen", {0, 0, 1024, 600}, {0, 0, 1024, 600}},
      {"a second screen to the right", {1920, 0, 1280, 720}, {1920, 0, 1280, 720}},
      {"nothing known", {0, 0, 0, 0}, asked},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(FitWindowInArea(asked, c.area), c.fitted);
  }

  // The window itself, on this session's screen, smaller than the window.
  TopLevelWindow window;
  ASSERT_TRUE(window.CreateTopLevel("fit", {10, 10}, {4000, 3000}));
  const QRect free = window.GetHandle()->screen()->availableGeometry();
  EXPECT_TRUE(free.contains(window.GetHandle()->geometry())) << free.width() << "x" << free.height();
  EXPECT_EQ(window.GetHandle()->size(), free.size());
  window.ReleaseNativeWindow();
}

}  // namespace
}  // namespace kelvo::host
