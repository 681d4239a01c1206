// Tooltips in the overlay host: placement above the control, the wait, and
// what hides them.
#include "overlay_host.h"
#include "theme_controller.h"
#include "tooltips.h"

#include <QApplication>
#include <QHelpEvent>
#include <QPushButton>
#include <QStyle>
#include <QTest>

#include <gtest/gtest.h>

namespace kelvo {
namespace {

TooltipTheme theme() {
  TooltipTheme t;
  t.shadowBlur = 0;  // the visible box only, for round figures
  return t;
}

TEST(TooltipPlacement, AboveTheControlUnlessOnlyBelowFits) {
  const QSize area(800, 600);
  const QSize bubble(120, 36);
  // A control at y 300..340 (centre 320): the bubble ends 56 above the centre.
  EXPECT_EQ(Tooltips::placement(QRect(340, 300, 120, 40), bubble, area, theme()), QRect(340, 228, 120, 36));
  // Near the top there is no room above: below, 56 under the centre.
  EXPECT_EQ(Tooltips::placement(QRect(340, 10, 120, 40), bubble, area, theme()), QRect(340, 86, 120, 36));
  // Kept 16 from the window's sides.
  EXPECT_EQ(Tooltips::placement(QRect(0, 300, 40, 40), bubble, area, theme()).left(), 16);
  EXPECT_EQ(Tooltips::placement(QRect(780, 300, 20, 40), bubble, area, theme()).right(), 800 - 16 - 1);
}

TEST(TooltipPlacement, TheShadowsRoomLiesAroundTheVisibleBox) {
  TooltipTheme t;
  t.shadowBlur = 8;
  const QRect r = Tooltips::placement(QRect(340, 300, 120, 40), QSize(136, 52), QSize(800, 600), t);
  EXPECT_EQ(r, QRect(332, 220, 136, 52));
}

TEST(Tooltips, TheRestingPointerShowsTheBubbleInTheOverlayAndLeavingHidesIt) {
  Tooltips::install();
  ThemeController::instance().setThemes(ThemeData{}, ThemeData{});  // the kit's style
  QWidget window;
  window.resize(600, 400);
  OverlayHost* host = OverlayHost::install(&window);
  auto* button = new QPushButton(QStringLiteral("Shoot"), &window);
  button->setToolTip(QStringLiteral("  Take a photo  "));
  button->setGeometry(250, 200, 100, 40);
  window.show();
  EXPECT_EQ(Tooltips::textOf(button), QStringLiteral("Take a photo"));
  EXPECT_EQ(QApplication::style()->styleHint(QStyle::SH_ToolTip_WakeUpDelay), 300);

  QHelpEvent help(QEvent::ToolTip, QPoint(10, 10), button->mapToGlobal(QPoint(10, 10)));
  QApplication::sendEvent(button, &help);
  ASSERT_EQ(Tooltips::showingFor(), button);
  const auto bubbles = host->entries(OverlayHost::Layer::Tooltips);
  ASSERT_EQ(bubbles.size(), 1u);
  EXPECT_LT(bubbles.front()->geometry().bottom(), button->geometry().top());  // above the control
  EXPECT_TRUE(bubbles.front()->testAttribute(Qt::WA_TransparentForMouseEvents));

  QEvent leave(QEvent::Leave);
  QApplication::sendEvent(button, &leave);
  EXPECT_EQ(Tooltips::showingFor(), nullptr);
  EXPECT_TRUE(host->entries(OverlayHost::Layer::Tooltips).empty());

  Tooltips::showFor(button);
  QTest::mousePress(button, Qt::LeftButton);
  EXPECT_EQ(Tooltips::showingFor(), nullptr);
}

TEST(Tooltips, AControlWithoutTooltipShowsNothing) {
  QWidget window;
  OverlayHost::install(&window);
  auto* plain = new QPushButton(&window);
  EXPECT_FALSE(Tooltips::showFor(plain));
  EXPECT_EQ(Tooltips::showingFor(), nullptr);
}

}  // namespace
}  // namespace kelvo
