// The banner with an injected clock: display times, the 250 ms countdown,
// pause and resume, the action and Dismiss, one banner at a time.
#include "messages/notification_bar.h"
#include "controls/pop_button.h"
#include "look/theme.h"
#include "overlay_host.h"
#include "theme_controller.h"
#include "ticker.h"

#include <QLabel>
#include <QPushButton>
#include <QTest>

#include <gtest/gtest.h>

namespace kelvo {
namespace {

// Runs the real banner in a real window while time stands still until a test advances the clock.
class Banner : public ::testing::Test {
 protected:
  void SetUp() override {
    ThemeController::instance().setThemes(AppTheme::light(), AppTheme::dark());
    window.resize(640, 400);
    OverlayHost::install(&window);
    // The context handed to show(). It has no host of its own and reaches the one installed on its
    // parent window.
    page = new QWidget(&window);
    window.show();
  }

  QWidget* banner() const { return NotificationBar::currentBanner(); }
  // Needs a banner that is up and counts down: with no banner, or with a sticky one, there is no
  // Countdown widget and the chain would go through a null pointer. The same holds for pause().
  QString countdown() const { return banner()->findChild<QWidget*>(QStringLiteral("Countdown"))->findChild<QLabel*>()->text(); }
  QAbstractButton* pause() const {
    return banner()->findChild<QWidget*>(QStringLiteral("Countdown"))->findChild<QAbstractButton*>();
  }
  // The banner is gone once the loop has run (removal deletes it later).
  bool gone() {
    QCoreApplication::processEvents();
    return banner() == nullptr;
  }

  // Nothing is passed this clock, so its mere existence puts the tickers on manual time. It is
  // declared before the window and so destroyed after it, which keeps it alive while the window
  // takes down its children.
  Ticker::ManualClock clock;
  QWidget window;
  QWidget* page = nullptr;
};

TEST(NotificationBarTime, HundredMillisecondsPerCharacterBetweenOneAndFourSeconds) {
  using std::chrono::milliseconds;
  EXPECT_EQ(NotificationBar::timeFor(QString()), milliseconds(1000));
  // Five characters would give 500 ms, which is raised to the lower limit of 1000. Further down,
  // 60 characters would give 6000 and are cut to 4000.
  EXPECT_EQ(NotificationBar::timeFor(QStringLiteral("12345")), milliseconds(1000));
  EXPECT_EQ(NotificationBar::timeFor(QString(14, QLatin1Char('x'))), milliseconds(1400));
  EXPECT_EQ(NotificationBar::timeFor(QString(25, QLatin1Char('x'))), milliseconds(2500));
  EXPECT_EQ(NotificationBar::timeFor(QString(60, QLatin1Char('x'))), milliseconds(4000));
  EXPECT_EQ(NotificationBar::timeFor(QStringLiteral("\U0001F600")), milliseconds(1000));  // two code units
}

// The countdown moves in steps of 250 ms, so a banner closes on the first step at or after its
// time: 14 characters ask for 1400 ms and close at 1500. The label shows whole seconds rounded up,
// so 1.4 s starts as "2s" and 2.5 s as "3s".
TEST_F(Banner, CountsDownInQuarterSecondsAndClosesWhenTheTimeRunsOut) {
  struct Case {
    int length;
    QString first;
    int closesAfter;
  };
  for (const Case& c : {Case{5, "1s", 1000}, Case{14, "2s", 1500}, Case{25, "3s", 2500}, Case{60, "4s", 4000}}) {
    NotificationBar::show(page, QString(c.length, QLatin1Char('m')));
    ASSERT_NE(banner(), nullptr);
    EXPECT_EQ(countdown(), c.first);
    // Stopping one millisecond short and then adding it pins the closing moment exactly. Each case
    // must end with the banner gone, or the next one would start by replacing it.
    clock.advance(c.closesAfter - 1);
    EXPECT_FALSE(gone()) << c.length;
    clock.advance(1);
    EXPECT_TRUE(gone()) << c.length;
    EXPECT_FALSE(NotificationBar::currentText().has_value());
  }
}

TEST_F(Banner, SitsAcrossTheWidthUnderTheAppBar) {
  NotificationBar::show(page, QStringLiteral("Saved."));
  EXPECT_EQ(banner()->geometry().top(), 56);
  EXPECT_EQ(banner()->geometry().width(), 640);
  // This fixture has no navigator, so the banner is the sole entry on the Routes layer.
  EXPECT_EQ(OverlayHost::of(page)->entries(OverlayHost::Layer::Routes).size(), 1u);
}

// "Copied." has 7 characters and so gets the minimum of 1000 ms. The repeat at 500 ms must not
// restart it: the banner goes at 1000, where a restart would have kept it until 1500.
TEST_F(Banner, TheSameTextWithoutActionIsIgnoredWhileShownAndShowsAgainAfterwards) {
  NotificationBar::show(page, QStringLiteral("Copied."));
  QWidget* first = banner();
  clock.advance(500);
  NotificationBar::show(page, QStringLiteral("Copied."));
  EXPECT_EQ(banner(), first);
  clock.advance(500);  // the first banner's own time
  EXPECT_TRUE(gone());
  NotificationBar::show(page, QStringLiteral("Copied."));
  EXPECT_NE(banner(), nullptr);
}

TEST_F(Banner, TheSameTextWithAnActionReplacesTheBannerWithAFreshCountdown) {
  NotificationBar::show(page, QStringLiteral("Moved to the trash."));
  // A QPointer becomes null when the widget is deleted. Comparing raw addresses would prove less,
  // since a new banner may be given the old one's address.
  QPointer<QWidget> first = banner();
  clock.advance(1000);
  int undone = 0;
  NotificationBar::show(page, QStringLiteral("Moved to the trash."),
                        {.action = NotificationBar::Action{QStringLiteral("Undo"), [&undone] { ++undone; }}});
  // The replaced banner is deleted later, so its deferred delete is delivered by hand before the
  // pointer is checked.
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  EXPECT_TRUE(first.isNull());
  // The text has 19 characters, so its time is 1900 ms. After the 1000 ms already passed the old
  // countdown would show "1s", so "2s" proves a fresh start.
  EXPECT_EQ(countdown(), QStringLiteral("2s"));
  auto* action = banner()->findChild<PopButton*>(QStringLiteral("BannerAction"));
  ASSERT_NE(action, nullptr);
  EXPECT_EQ(action->surface()->accessibleName(), QStringLiteral("Undo"));
  EXPECT_TRUE(action->isActive());
  QTest::mouseClick(action->surface(), Qt::LeftButton);
  EXPECT_EQ(undone, 1);
  EXPECT_TRUE(gone());
}

TEST_F(Banner, PausingKeepsTheBannerAndResumingCountsOnFromThePause) {
  NotificationBar::show(page, QString(25, QLatin1Char('p')));  // 2.5 s
  clock.advance(750);
  // 2500 - 750 leaves 1750 ms, shown rounded up as "2s".
  EXPECT_EQ(countdown(), QStringLiteral("2s"));
  EXPECT_EQ(pause()->toolTip(), QStringLiteral("Pause the countdown"));
  pause()->click();
  EXPECT_EQ(pause()->toolTip(), QStringLiteral("Resume the countdown"));
  // A whole minute passes while paused and takes nothing off the remaining time.
  clock.advance(60000);
  EXPECT_FALSE(gone());
  EXPECT_EQ(countdown(), QStringLiteral("2s"));
  pause()->click();
  // The 1750 ms left at the pause are still owed in full: 1749 keep the banner up and one more
  // closes it.
  clock.advance(1749);
  EXPECT_FALSE(gone());
  clock.advance(1);
  EXPECT_TRUE(gone());
}

// Each of the three ways to close a banner is tried with the same counter. Just the first, the
// Dismiss button, may raise it, so it ends at 1.
TEST_F(Banner, DismissCallsOnDismissedOnceButTheCountdownAndTheActionDoNot) {
  int dismissed = 0;
  NotificationBar::show(page, QStringLiteral("One"), {.onDismissed = [&dismissed] { ++dismissed; }});
  banner()->findChild<QPushButton*>(QStringLiteral("Dismiss"))->click();
  EXPECT_EQ(dismissed, 1);
  EXPECT_TRUE(gone());
  NotificationBar::show(page, QStringLiteral("Two"), {.onDismissed = [&dismissed] { ++dismissed; }});
  clock.advance(1000);
  EXPECT_TRUE(gone());
  NotificationBar::show(page, QStringLiteral("Three"),
                        {.action = NotificationBar::Action{QStringLiteral("Undo"), {}},
                         .onDismissed = [&dismissed] { ++dismissed; }});
  // The action has an empty callback. Clicking it must still close the banner, without counting as
  // a dismissal.
  QTest::mouseClick(banner()->findChild<PopButton*>(QStringLiteral("BannerAction"))->surface(), Qt::LeftButton);
  EXPECT_TRUE(gone());
  EXPECT_EQ(dismissed, 1);
}

TEST_F(Banner, AnOlderBannersDismissLeavesTheNewerOneAlone) {
  NotificationBar::show(page, QStringLiteral("Older"));
  QPushButton* olderDismiss = banner()->findChild<QPushButton*>(QStringLiteral("Dismiss"));
  // Replacing the older banner may delete its button, so the raw pointer is used only while this
  // guard is still set.
  QPointer<QPushButton> guard(olderDismiss);
  NotificationBar::show(page, QStringLiteral("Newer"));
  QWidget* newer = banner();
  // The older banner is already out of the host; its countdown or button
  // running late must not touch the newer one.
  if (guard) olderDismiss->click();
  EXPECT_EQ(banner(), newer);
  EXPECT_EQ(NotificationBar::currentText(), std::optional<QString>(QStringLiteral("Newer")));
}

TEST_F(Banner, StickyBannersHaveNoCountdownAndStay) {
  NotificationBar::show(page, QStringLiteral("Working"), {.sticky = true});
  EXPECT_EQ(banner()->findChild<QWidget*>(QStringLiteral("Countdown")), nullptr);
  // With no countdown to run out, 100 seconds change nothing and just Dismiss closes the banner.
  clock.advance(100000);
  EXPECT_FALSE(gone());
  banner()->findChild<QPushButton*>(QStringLiteral("Dismiss"))->click();
  EXPECT_TRUE(gone());
}

// Sticky messages found at one start are each seen: a later message shows
// at once and the sticky one it replaced comes back once it has gone, the
// latest replaced first; the same sticky text is shown once, and a passing
// one of its words does not take its place in the queue.
TEST_F(Banner, AStickyMessageReplacedComesBackOnceTheLaterOneHasGone) {
  // Clicks Dismiss and then runs the event loop, so that a waiting banner can take its place
  // before the next check.
  const auto dismiss = [this] {
    banner()->findChild<QPushButton*>(QStringLiteral("Dismiss"))->click();
    QCoreApplication::processEvents();
  };
  NotificationBar::show(page, QStringLiteral("The trash list was kept aside."), {.sticky = true});
  NotificationBar::show(page, QStringLiteral("The settings were kept aside."), {.sticky = true});
  EXPECT_EQ(NotificationBar::currentText(), QStringLiteral("The settings were kept aside."));
  NotificationBar::show(page, QStringLiteral("Recovered a video."));
  EXPECT_EQ(NotificationBar::currentText(), QStringLiteral("Recovered a video."));
  // Of the two waiting sticky messages this text is one. Showing it again takes it out of the
  // queue instead of adding a second copy, which leaves just the settings message waiting behind
  // it.
  NotificationBar::show(page, QStringLiteral("The trash list was kept aside."), {.sticky = true});  // joined
  EXPECT_EQ(NotificationBar::currentText(), QStringLiteral("The trash list was kept aside."));
  NotificationBar::show(page, QStringLiteral("Recovered a video."));
  // 18 characters give 1800 ms, which end on the step at 2000. The passing message is then gone
  // for good and the sticky one it replaced returns.
  clock.advance(2000);  // its countdown ran out
  EXPECT_EQ(NotificationBar::currentText(), QStringLiteral("The trash list was kept aside."));
  EXPECT_EQ(banner()->findChild<QWidget*>(QStringLiteral("Countdown")), nullptr);
  dismiss();
  EXPECT_EQ(NotificationBar::currentText(), QStringLiteral("The settings were kept aside."));
  // A passing message of the same words leaves the sticky one waiting.
  NotificationBar::show(page, QStringLiteral("Recovered a video."));
  NotificationBar::show(page, QStringLiteral("The settings were kept aside."));
  // Both banners carry the same words, so the Countdown widget is what tells the passing one from
  // the sticky one.
  ASSERT_NE(banner()->findChild<QWidget*>(QStringLiteral("Countdown")), nullptr);
  clock.advance(4000);  // its countdown ran out
  ASSERT_EQ(NotificationBar::currentText(), QStringLiteral("The settings were kept aside."));
  EXPECT_EQ(banner()->findChild<QWidget*>(QStringLiteral("Countdown")), nullptr);
  dismiss();
  // Nothing is left in the queue: the trash message was joined and dismissed once, and the passing
  // messages never entered it.
  EXPECT_TRUE(gone());
  // A short message replaced by another short one does not come back.
  NotificationBar::show(page, QStringLiteral("Copied."));
  NotificationBar::show(page, QStringLiteral("Saved."));
  clock.advance(1000);
  EXPECT_TRUE(gone());
}

TEST(NotificationBarWithoutHost, AContextWithoutAnOverlayShowsNothing) {
  // No OverlayHost is installed on this widget, so show() finds nowhere to put a banner and must
  // return without making one.
  QWidget lonely;
  NotificationBar::show(&lonely, QStringLiteral("Nobody sees this"));
  EXPECT_EQ(NotificationBar::currentBanner(), nullptr);
}

}  // namespace
}  // namespace kelvo
