// The item pager over the roll's entries: its title, paging with the
// remembered screen following, "Deleted." for an item that went, and the
// viewer from a photo inside it.
#include "home_test_support.h"

#include "ui/item_pager.h"
#include "ui/media_viewer.h"

#include "background.h"
#include "controls/control.h"

#include <QLabel>
#include <QScrollArea>
#include <QTest>
#include <QWheelEvent>

#include <gtest/gtest.h>

namespace kelvo::testing {
namespace {

using ItemPagerTest = HomeTest;

// Opens the pager from the page's taken items, by openEntry or from a stored screen, then moves it
// with keys, wheel events and changes to the roll. The results are read from its title, its index,
// the window's top screen and the list of open screens. After openEntry the pager is taken from
// the top of the window with no wait, so it must be there before that task first suspends. Saving,
// closing and title changes come later and are waited for.
TEST_F(ItemPagerTest, PagesThroughTheEntriesAndTheRememberedScreenFollowsThePageShown) {
  // Pads the number to two digits, p00.jpg to p11.jpg, so the names sort in the same order as the
  // numbers.
  for (int i = 0; i < 12; ++i) writePhoto(inCamera(QStringLiteral("p%1.jpg").arg(i, 2, 10, QLatin1Char('0'))));
  CameraPage& shown = openPage();
  const std::vector<CameraEntry> entries = shown.taken().allEntries();
  ASSERT_EQ(entries.size(), 12u);
  startLogged(shown.taken().openEntry(entries[4]), "test");
  auto* pager = qobject_cast<ItemPager*>(window->top());
  ASSERT_NE(pager, nullptr);
  // The index counts from 0 and the title from 1, so entries[4] reads "5 of 12".
  EXPECT_EQ(pager->titleText(), entries[4].item().name() + QStringLiteral("  (5 of 12)"));
  EXPECT_TRUE(shown.taken().pagerOpen());
  QTest::keyClick(pager, Qt::Key_Right);
  EXPECT_EQ(pager->titleText(), entries[5].item().name() + QStringLiteral("  (6 of 12)"));
  // Still one screen after paging: its remembered id is changed in place and no second screen is
  // added.
  ASSERT_EQ(shown.taken().openScreens().size(), 1u);
  EXPECT_EQ((*shown.taken().openScreens().front())["id"], entries[5].id().toStdString());
  // The change in memory is there at once, but it reaches the store later, so this one is waited
  // for.
  EXPECT_TRUE(waitUntil([&] {
    return store->getString(TakenItems::kScreensKey).value_or(QString()).contains(entries[5].id());
  }));

  // A sideways swipe turns one page; the rest of that swipe and upright
  // scrolling turn none.
  const auto swipe = [&](QPoint delta) {
    QWidget* viewport = pager->findChild<QScrollArea*>()->viewport();
    // The pixel delta is empty and the movement is given as angle delta, where 120 is one step of
    // a common mouse wheel.
    QWheelEvent wheel(QPointF(10, 10), viewport->mapToGlobal(QPointF(10, 10)), QPoint(), delta, Qt::NoButton,
                      Qt::NoModifier, Qt::NoScrollPhase, false);
    QCoreApplication::sendEvent(viewport, &wheel);
  };
  // Half a step turns nothing. The second -60 brings the sum to -120 and turns the page from 5 to
  // 6, and the -200 after it counts as the rest of the same swipe.
  swipe(QPoint(-60, 0));
  EXPECT_EQ(pager->index(), 5);
  swipe(QPoint(-60, 0));
  EXPECT_EQ(pager->index(), 6);
  swipe(QPoint(-200, 0));
  EXPECT_EQ(pager->index(), 6);
  swipe(QPoint(0, -240));
  EXPECT_EQ(pager->index(), 6);
  QTest::keyClick(pager, Qt::Key_Left);
  EXPECT_EQ(pager->index(), 5);

  // A photo tapped inside the pager opens the viewer over it.
  QWidget* picture = pager->pageContent()->findChild<QWidget*>(QStringLiteral("RollPicture"));
  ASSERT_NE(picture, nullptr);
  QTest::mouseClick(picture, Qt::LeftButton);
  ASSERT_TRUE(waitUntil([&] { return qobject_cast<MediaViewerPage*>(window->top()) != nullptr; }));
  // The viewer is remembered on top of the pager, which stays open below it, so popping once leads
  // back to the pager.
  EXPECT_EQ(shown.taken().openScreens().size(), 2u);
  window->navigator->pop();
  ASSERT_TRUE(waitUntil([&] { return qobject_cast<ItemPager*>(window->top()) != nullptr; }));

  // The item goes: its page says so.
  (void)run(roll->trash(entries[5].item()));
  QCoreApplication::processEvents();
  // For a deleted item the page content is the label itself, so the cast gives null for as long as
  // the photo's page is shown.
  auto* gone = qobject_cast<QLabel*>(pager->pageContent());
  ASSERT_NE(gone, nullptr);
  EXPECT_EQ(gone->text(), QStringLiteral("Deleted."));
  window->navigator->pop();
  ASSERT_TRUE(waitUntil([&] { return shown.taken().openScreens().empty(); }));
  EXPECT_FALSE(shown.taken().pagerOpen());
}

TEST_F(ItemPagerTest, ThePagesTitleFollowsItsItemWhenAnEditorReplacesItsFile) {
  writePhoto(inCamera(QStringLiteral("a.jpg")));
  writePhoto(inCamera(QStringLiteral("b.jpg")));
  CameraPage& shown = openPage();
  const std::vector<CameraEntry> entries = shown.taken().allEntries();
  ASSERT_EQ(entries.size(), 2u);
  startLogged(shown.taken().openEntry(entries[0]), "test");
  auto* pager = qobject_cast<ItemPager*>(window->top());
  ASSERT_NE(pager, nullptr);
  const CameraItem replaced =
      run(roll->replace(entries[0].item(), writePhoto(scratch.file(QStringLiteral("edited.jpg"))), QStringLiteral("image/jpeg")));
  // If both names were equal, the title would match without having followed the replacement.
  ASSERT_NE(replaced.name(), entries[0].item().name());
  EXPECT_TRUE(waitUntil([&] { return pager->titleText() == replaced.name() + QStringLiteral("  (1 of 2)"); }))
      << pager->titleText().toStdString();

  // Renamed, then deleted: "Deleted." under the name it went with.
  const CameraItem renamed = run(roll->rename(replaced, QStringLiteral("Beach")));
  ASSERT_TRUE(waitUntil([&] { return pager->titleText() == QStringLiteral("Beach.jpg  (1 of 2)"); }));
  (void)run(roll->trash(renamed));
  ASSERT_TRUE(waitUntil([&] { return qobject_cast<QLabel*>(pager->pageContent()) != nullptr; }));
  // The count stays at "1 of 2" after the deletion, since the deleted item keeps its page in the
  // open pager.
  EXPECT_EQ(pager->titleText(), QStringLiteral("Beach.jpg  (1 of 2)"));
}

// Alt+Left in the pager is the system back action, not the previous page.
TEST_F(ItemPagerTest, AltLeftWithTheFocusInThePagerGoesBack) {
  writePhoto(inCamera(QStringLiteral("a.jpg")));
  writePhoto(inCamera(QStringLiteral("b.jpg")));
  CameraPage& shown = openPage();
  const std::vector<CameraEntry> entries = shown.taken().allEntries();
  ASSERT_EQ(entries.size(), 2u);
  // Opened on the second entry so that a previous page exists. If Alt+Left were taken as plain
  // Left, the pager would turn to it and stay on top.
  startLogged(shown.taken().openEntry(entries[1]), "test");
  auto* pager = qobject_cast<ItemPager*>(window->top());
  ASSERT_NE(pager, nullptr);
  pager->setFocus();
  QTest::keyClick(pager, Qt::Key_Left, Qt::AltModifier);
  ASSERT_TRUE(waitUntil([&] { return qobject_cast<ItemPager*>(window->top()) == nullptr; }));
  EXPECT_TRUE(waitUntil([&] { return !shown.taken().pagerOpen(); }));
}

TEST_F(ItemPagerTest, AnEntryOutsideTheListGivesOnePageWithoutACount) {
  writePhoto(inCamera(QStringLiteral("in.jpg")));
  CameraPage& shown = openPage();
  // Lies in the scratch folder and not in the camera folder, so the page's list has no entry for
  // it and no position to count.
  const QString outside = writePhoto(scratch.file(QStringLiteral("out/x.jpg")));
  startLogged(shown.taken().openEntry(CameraEntry::roll(CameraItem(outside, QStringLiteral("x.jpg"),
                                                                   QStringLiteral("image/jpeg"), CameraKind::photo, 5))),
              "test");
  auto* pager = qobject_cast<ItemPager*>(window->top());
  ASSERT_NE(pager, nullptr);
  EXPECT_EQ(pager->titleText(), QStringLiteral("x.jpg"));
}

TEST_F(ItemPagerTest, AStoredPagerReopensOnItsEntry) {
  writePhoto(inCamera(QStringLiteral("a.jpg")));
  CameraPage& shown = openPage();
  const CameraEntry entry = shown.taken().allEntries().front();
  // Goes by the entry's id alone, in the form in which an open screen is stored, and answers true
  // when the screen could be reopened.
  EXPECT_TRUE(run(shown.taken().reopenOne(Json{{"s", "open"}, {"id", entry.id().toStdString()}})));
  ASSERT_TRUE(waitUntil([&] { return qobject_cast<ItemPager*>(window->top()) != nullptr; }));
}

}  // namespace
}  // namespace kelvo::testing
