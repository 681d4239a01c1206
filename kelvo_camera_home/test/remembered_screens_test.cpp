// Remembered open screens: stored while shown, and reopened at start only
// within 30 minutes of the last use (by a clock the test sets).
#include "home_test_support.h"

#include "clock.h"
#include "ui/media_viewer.h"

#include <gtest/gtest.h>

namespace kelvo::testing {
namespace {

using RememberedScreens = HomeTest;

const QDateTime kNow = QDateTime(QDate(2024, 6, 1), QTime(12, 0), Qt::UTC);

// Reopens through a recorder that opens every screen but those whose "s" is "stop".
std::vector<Json> reopened(TakenItems& taken) {
  auto seen = std::make_shared<std::vector<Json>>();
  run(taken.reopenScreens(Json{{"s", "capture"}}, [seen](Json screen) -> QCoro::Task<bool> {
    seen->push_back(screen);
    const bool open = screen["s"] != "stop";
    co_return open;
  }));
  return *seen;
}

TEST_F(RememberedScreens, TheStoredScreensReopenOnlyWithinThirtyMinutesOfTheLastUse) {
  CameraPage& shown = openPage();
  // The home screen's own reopening after its first frame stamped this start.
  EXPECT_TRUE(waitUntil([&] { return store->getInt(TakenItems::kUsedAtKey).has_value(); }));
  Clock::Override clock([] { return kNow; });
  const Json stored = Json::array({{{"s", "open"}, {"id", "roll:1"}}, {{"s", "stop"}}, {{"s", "full"}}});
  struct Case {
    const char* name;
    std::optional<std::int64_t> minutesAgo;
    std::vector<Json> expected;
  };
  const std::vector<Case> cases = {
      {"first start", std::nullopt, {Json{{"s", "capture"}}}},
      {"10 minutes ago: in order, up to the first that does not open", 10,
       {Json{{"s", "open"}, {"id", "roll:1"}}, Json{{"s", "stop"}}}},
      {"30 minutes ago exactly", 30, {Json{{"s", "capture"}}}},
      {"a day ago", 24 * 60, {Json{{"s", "capture"}}}},
  };
  for (const Case& c : cases) {
    run(store->setString(TakenItems::kScreensKey, QString::fromStdString(stored.dump())));
    if (c.minutesAgo) {
      run(store->setInt(TakenItems::kUsedAtKey, kNow.toMSecsSinceEpoch() - *c.minutesAgo * 60 * 1000));
    } else {
      run(store->remove(TakenItems::kUsedAtKey));
    }
    EXPECT_EQ(reopened(shown.taken()), c.expected) << c.name;
  }
}

TEST_F(RememberedScreens, TheLastUseIsStampedWhenTheWindowIsHiddenAndWhenTheScreenGoes) {
  openPage();
  EXPECT_TRUE(waitUntil([&] { return store->getInt(TakenItems::kUsedAtKey).has_value(); }));
  const QDateTime hiddenAt = kNow.addSecs(10 * 60);
  {
    Clock::Override clock([&] { return hiddenAt; });
    window->root.hide();
    EXPECT_TRUE(waitUntil([&] { return store->getInt(TakenItems::kUsedAtKey) == hiddenAt.toMSecsSinceEpoch(); }));
  }
  const QDateTime closedAt = kNow.addSecs(20 * 60);
  Clock::Override clock([&] { return closedAt; });
  window.reset();
  EXPECT_TRUE(waitUntil([&] { return store->getInt(TakenItems::kUsedAtKey) == closedAt.toMSecsSinceEpoch(); }));
}

// A screen that outlives its store (a page waiting for its deletion while
// its store is closed) stamps nothing once the store has gone: neither when
// the application comes back nor when its window hides.
TEST_F(RememberedScreens, AScreenWhoseStoreWentFirstStampsNothingOnIt) {
  makeRoll();
  auto own = std::make_unique<Preferences>(scratch.file(QStringLiteral("own.json")));
  QWidget screen;
  screen.show();
  auto* taken = new TakenItems(&screen, *roll, *settings, *own);
  run(taken->reopenScreens(Json::object(), [](Json) -> QCoro::Task<bool> { co_return false; }));
  ASSERT_TRUE(waitUntil([&] { return own->getInt(TakenItems::kUsedAtKey).has_value(); }));
  run(own->flush());
  own.reset();
  QFile::remove(scratch.file(QStringLiteral("own.json")));
  emit qGuiApp->applicationStateChanged(Qt::ApplicationActive);
  screen.hide();
  for (int i = 0; i < 10; ++i) QCoreApplication::processEvents();
  EXPECT_FALSE(QFileInfo::exists(scratch.file(QStringLiteral("own.json")))) << "a stamp after the store went";
}

TEST_F(RememberedScreens, AStoredListThatIsNotJsonCountsAsEmpty) {
  CameraPage& shown = openPage();
  Clock::Override clock([] { return kNow; });
  run(store->setString(TakenItems::kScreensKey, QStringLiteral("{not json")));
  run(store->setInt(TakenItems::kUsedAtKey, kNow.toMSecsSinceEpoch() - 60 * 1000));
  EXPECT_TRUE(reopened(shown.taken()).empty());
}

TEST_F(RememberedScreens, AViewerOfAFileOutsideTheRollReopensOnThatFileAlone) {
  CameraPage& shown = openPage();
  const QString outside = writePhoto(scratch.file(QStringLiteral("elsewhere/x.jpg")));
  EXPECT_TRUE(run(shown.taken().reopenOne(Json{{"s", "full"}, {"path", outside.toStdString()}, {"own", false}})));
  ASSERT_TRUE(waitUntil([&] { return qobject_cast<MediaViewerPage*>(window->top()) != nullptr; }));
  ASSERT_EQ(shown.taken().openScreens().size(), 1u);
  const Json& remembered = *shown.taken().openScreens().front();
  EXPECT_EQ(remembered["name"], "photo");
  EXPECT_EQ(remembered["mime"], "image/jpeg");
  EXPECT_EQ(remembered["own"], false);
  // The stored list follows what is open.
  EXPECT_TRUE(waitUntil([&] { return store->getString(TakenItems::kScreensKey).value_or(QString()).contains("elsewhere"); }));
  window->navigator->pop();
  EXPECT_TRUE(waitUntil([&] { return store->getString(TakenItems::kScreensKey) == QStringLiteral("[]"); }));

  // Unknown kinds and a path that is not a text end the reopening.
  EXPECT_FALSE(run(shown.taken().reopenOne(Json{{"s", "mystery"}})));
  EXPECT_FALSE(run(shown.taken().reopenOne(Json{{"s", "full"}, {"path", 3}})));
}

}  // namespace
}  // namespace kelvo::testing
