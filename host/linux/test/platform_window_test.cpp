// The host's window hands the focus to the view it holds, and coming back
// to the window leaves the focus where it was inside the view.
#include "platform_window.h"

#include <QApplication>
#include <QLineEdit>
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

}  // namespace
}  // namespace kelvo::host
