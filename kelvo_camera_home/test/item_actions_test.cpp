// The item actions on real cards with a real roll: rename, delete with
// Undo, the viewer on a tapped photo.
#include "home_test_support.h"

#include "controls/pop_button.h"
#include "dialogs/dialogs.h"
#include "messages/notification_bar.h"
#include "navigator.h"
#include "ui/camera_trash_button.h"
#include "ui/item_pager.h"
#include "look/fitted_scroll_area.h"

#include "background.h"
#include "ui/media_viewer.h"
#include "banner_log.h"

#include <QLabel>

#include <QFile>
#include <QLineEdit>
#include <QScrollBar>
#include <QTest>

#include <gtest/gtest.h>

namespace kelvo::testing {
namespace {

using ItemActions = HomeTest;

TEST(RenameBase, TheNameUpToItsLastDotUnlessThatDotIsFirst) {
  // Each pair is a file name and the base expected from it. "a.b.mp4" is cut at its last dot, at
  // index 3, and gives "a.b". In ".hidden" the last dot is at index 0, where a cut would leave
  // nothing, so the name stays whole.
  const std::vector<std::pair<QString, QString>> cases = {
      {"Beach.jpg", "Beach"}, {"a.b.mp4", "a.b"}, {"plain", "plain"}, {".hidden", ".hidden"}, {"x.", "x"}};
  for (const auto& [name, base] : cases) EXPECT_EQ(renameBase(name), base) << name.toStdString();
}

TEST_F(ItemActions, RenameOffersTheNameWithoutItsExtensionAndKeepsTheExtension) {
  writePhoto(inCamera(QStringLiteral("Holiday.jpg")));
  CameraPage& shown = openPage();
  ASSERT_EQ(shown.list()->cards().size(), 1u);
  tileOf(shown.list()->cards().front(), QStringLiteral("Rename"))->click();
  auto* dialog = qobject_cast<KelvoTextDialog*>(window->top());
  ASSERT_NE(dialog, nullptr);
  EXPECT_EQ(dialog->lineField()->text(), QStringLiteral("Holiday"));
  dialog->lineField()->setText(QStringLiteral("Beach"));
  QTest::keyClick(dialog->lineField(), Qt::Key_Return);
  // The rename goes on after the key press returns, so the roll is polled until the new name is
  // there; the file checks below rely on that wait.
  ASSERT_TRUE(waitUntil([&] { return items().front().name() == QStringLiteral("Beach.jpg"); }));
  EXPECT_TRUE(QFileInfo::exists(inCamera(QStringLiteral("Beach.jpg"))));
  EXPECT_FALSE(QFileInfo::exists(inCamera(QStringLiteral("Holiday.jpg"))));
  // The roll can show the new name before the action has ended. The second rename below starts
  // only once nothing is busy and the card itself carries the new name.
  ASSERT_TRUE(waitUntil([&] { return !shown.taken().busy(); }));
  ASSERT_EQ(shown.list()->cards().size(), 1u);
  EXPECT_EQ(shown.list()->cards().front()->item().name(), QStringLiteral("Beach.jpg"));

  // The same name again changes nothing.
  tileOf(shown.list()->cards().front(), QStringLiteral("Rename"))->click();
  // The first dialog has been answered, so the pointer is taken anew from the top route. Its field
  // is left untouched, and Return sends back the name it offered.
  dialog = qobject_cast<KelvoTextDialog*>(window->top());
  ASSERT_NE(dialog, nullptr);
  QTest::keyClick(dialog->lineField(), Qt::Key_Return);
  ASSERT_TRUE(waitUntil([&] { return window->depth() == 1u; }));  // the dialog has answered
  EXPECT_FALSE(shown.taken().busy());
  EXPECT_EQ(items().front().name(), QStringLiteral("Beach.jpg"));
}

// One dialog serves all the cases, because a refused name must leave it open. Each round types a
// name, presses Return and expects the same dialog on top with the text, the reason and a disabled
// OK button. The last name is accepted, which shows that a refusal does not leave the dialog
// stuck.
TEST_F(ItemActions, ARenameRefusedForItsCharactersOrLengthKeepsTheDialogWithTheTypedNameAndWhy) {
  writePhoto(inCamera(QStringLiteral("Holiday.jpg")));
  CameraPage& shown = openPage();
  tileOf(shown.list()->cards().front(), QStringLiteral("Rename"))->click();
  auto* dialog = qobject_cast<KelvoTextDialog*>(window->top());
  ASSERT_NE(dialog, nullptr);
  struct Case {
    QString typed;
    QString why;
  };
  // 251 letters and ".jpg" are one too many for a file name.
  for (const Case& c : {Case{"summer/beach", "A name cannot hold \"/\" or \"\\\"."},
                        Case{QString(252, QLatin1Char('a')), "The name is too long for a file name. Try a shorter one."},
                        Case{QString(128, QChar(0x00e9)), "The name is too long for a file name. Try a shorter one."}}) {
    SCOPED_TRACE(c.typed.left(20).toStdString());
    // The limit is 255 bytes with the extension, not 255 characters. 252 letters and ".jpg" make
    // 256 bytes. 128 times U+00E9 is only 128 characters, but at two bytes each in UTF-8 it is 256
    // bytes before the extension is added.
    dialog->lineField()->setText(c.typed);
    QTest::keyClick(dialog->lineField(), Qt::Key_Return);
    // Pending events are handled first, so that a dialog wrongly accepting the name has its chance
    // to close before the top route is compared.
    QCoreApplication::processEvents();
    // This must be an ASSERT: if another route were on top, the dialog could be gone, and the
    // lines below read through its pointer.
    ASSERT_EQ(window->top(), dialog);
    EXPECT_EQ(dialog->lineField()->text(), c.typed);
    EXPECT_TRUE(dialog->errorLabel()->isVisible());
    EXPECT_EQ(dialog->errorLabel()->text(), c.why);
    EXPECT_FALSE(dialog->okButton()->isEnabled());
  }
  EXPECT_FALSE(shown.taken().busy());
  EXPECT_EQ(items().front().name(), QStringLiteral("Holiday.jpg"));
  // The longest name that fits is taken.
  const QString longest(251, QLatin1Char('a'));
  // 251 letters and ".jpg" are exactly 255 bytes. The new text alone has to clear the reason,
  // before Return is pressed.
  dialog->lineField()->setText(longest);
  EXPECT_FALSE(dialog->errorLabel()->isVisible());
  QTest::keyClick(dialog->lineField(), Qt::Key_Return);
  ASSERT_TRUE(waitUntil([&] { return items().front().name() == longest + QStringLiteral(".jpg"); }));
  EXPECT_TRUE(QFileInfo::exists(inCamera(longest + QStringLiteral(".jpg"))));
}

// Whether `shown` (the field, or a line under it) lies whole where the
// user sees it: inside the visible part of the dialog's scrolling content,
// and inside the window.
bool seenWhole(const QWidget* shown, const KelvoTextDialog* dialog) {
  if (!shown->isVisible()) return false;
  const QWidget* window = shown->window();
  // Positions are mapped to the window, since the field, the reason and the viewport have
  // different parents and their own coordinates cannot be compared.
  const QRect placed(shown->mapTo(window, QPoint(0, 0)), shown->size());
  // The reason is laid out under the field, at its whole height.
  const QWidget* field = dialog->lineField();
  // With the field's top at 100 and a height of 40, a line under it has to start at 140 or lower.
  // The field itself is exempt, as its top is always above its own bottom.
  if (shown != field && placed.top() < field->mapTo(window, QPoint(0, field->height())).y()) return false;
  // A label that wraps needs more height the narrower it is, so its full height is asked for at
  // its present width; other widgets give it in their size hint.
  const int whole = shown->hasHeightForWidth() ? shown->heightForWidth(shown->width()) : shown->sizeHint().height();
  if (shown->height() < whole) return false;
  // A widget scrolled out of view still counts as visible to Qt, so its rectangle is also held
  // against the viewport that clips it.
  const QWidget* view = dialog->findChild<FittedScrollArea*>()->viewport();
  const QRect visible(view->mapTo(window, QPoint(0, 0)), view->size());
  return visible.contains(placed) && window->rect().contains(placed);
}

// The reason shows under the field as the name is typed: the dialog grows
// to hold it, in the large and the small window alike.
TEST_F(ItemActions, ARefusedNamesReasonShowsUnderTheFieldWithoutAScrollAtBothSizes) {
  writePhoto(inCamera(QStringLiteral("Holiday.jpg")));
  CameraPage& shown = openPage();
  struct Case {
    QString typed;
    QString why;
  };
  const QString tooLong = QStringLiteral("The name is too long for a file name. Try a shorter one.");
  for (const QSize size : {QSize(1600, 1000), QSize(1280, 720)}) {
    // The size is set on both the root and the navigator before any dialog opens, so each dialog
    // is opened at the size under test.
    window->root.resize(size);
    window->navigator->resize(size);
    for (const Case& c : {Case{"trip/day", "A name cannot hold \"/\" or \"\\\"."},
                          Case{"a\\b", "A name cannot hold \"/\" or \"\\\"."}, Case{QString(300, QLatin1Char('a')), tooLong}}) {
      SCOPED_TRACE(QStringLiteral("%1x%2 %3").arg(size.width()).arg(size.height()).arg(c.typed.left(12)).toStdString());
      // Every case opens a new dialog, so the room made for one reason cannot help the next.
      tileOf(shown.list()->cards().front(), QStringLiteral("Rename"))->click();
      auto* dialog = qobject_cast<KelvoTextDialog*>(window->top());
      ASSERT_NE(dialog, nullptr);
      // The name goes in key by key and Return is never pressed: the reason has to come from the
      // typing alone.
      QTest::keyClicks(dialog->lineField(), c.typed);
      EXPECT_EQ(dialog->errorLabel()->text(), c.why);
      EXPECT_FALSE(dialog->okButton()->isEnabled());
      // Both whole: the field is not squeezed to make room.
      EXPECT_TRUE(waitUntil(
          [&] { return seenWhole(dialog->lineField(), dialog) && seenWhole(dialog->errorLabel(), dialog); }));
      // A maximum of 0 means the content fits its viewport and there is nothing to scroll.
      EXPECT_EQ(dialog->findChild<FittedScrollArea*>()->verticalScrollBar()->maximum(), 0);
      QTest::mouseClick(dialog->cancelButton(), Qt::LeftButton);
      ASSERT_TRUE(waitUntil([&] { return window->depth() == 1u; }));
    }
  }
  EXPECT_EQ(items().front().name(), QStringLiteral("Holiday.jpg"));
}

TEST_F(ItemActions, ARenameThatCannotBeStoredIsRenamedBackAndSaysSo) {
  FullStoreDisk disk(scratch.file(QStringLiteral("disk")));
  // The store is replaced before openPage, which writes its start values to it and hands it to the
  // page.
  store = std::make_unique<Preferences>(disk.file());
  writePhoto(inCamera(QStringLiteral("Holiday.jpg")));
  CameraPage& shown = openPage();
  ASSERT_EQ(shown.list()->cards().size(), 1u);
  // The disk is filled only now, because openPage's own writes to the store still need room.
  disk.fill();
  tileOf(shown.list()->cards().front(), QStringLiteral("Rename"))->click();
  auto* dialog = qobject_cast<KelvoTextDialog*>(window->top());
  ASSERT_NE(dialog, nullptr);
  dialog->lineField()->setText(QStringLiteral("Beach"));
  QTest::keyClick(dialog->lineField(), Qt::Key_Return);
  // The banner is awaited first, since the old name is also in place before the rename begins;
  // checked earlier, the lines below could pass without anything having been renamed back.
  ASSERT_TRUE(waitUntil([] { return kelvo::testing::lastBanner() == "Could not keep the change: The disk is full. Make room on it and try again."; }));
  EXPECT_EQ(items().front().name(), QStringLiteral("Holiday.jpg"));
  EXPECT_TRUE(QFileInfo::exists(inCamera(QStringLiteral("Holiday.jpg"))));
  EXPECT_FALSE(QFileInfo::exists(inCamera(QStringLiteral("Beach.jpg"))));
}

TEST_F(ItemActions, DeleteAsksThenMovesToTheTrashAndUndoPutsItBack) {
  const QString photo = writePhoto(inCamera(QStringLiteral("d.jpg")));
  CameraPage& shown = openPage();
  ASSERT_EQ(shown.list()->cards().size(), 1u);

  // "Keep it" keeps it.
  tileOf(shown.list()->cards().front(), QStringLiteral("Delete"))->click();
  ASSERT_NE(buttonOnTop(QStringLiteral("Keep it")), nullptr);
  EXPECT_NE(window->top()->findChild<QLabel*>(), nullptr);
  buttonOnTop(QStringLiteral("Keep it"))->click();
  // A depth of 1 is the home page alone.
  ASSERT_TRUE(waitUntil([&] { return window->depth() == 1u; }));  // the question has answered
  EXPECT_FALSE(shown.taken().busy());
  EXPECT_EQ(items().size(), 1u);

  tileOf(shown.list()->cards().front(), QStringLiteral("Delete"))->click();
  bool asked = false;
  // The dialog may hold several labels, so all are searched for the question.
  for (QLabel* label : window->top()->findChildren<QLabel*>())
    asked = asked || label->text() == QStringLiteral("Move this photo to the trash?");
  EXPECT_TRUE(asked);
  buttonOnTop(QStringLiteral("Move to trash"))->click();
  ASSERT_TRUE(waitUntil([&] { return items().empty(); }));
  EXPECT_FALSE(QFileInfo::exists(photo));
  ASSERT_TRUE(waitUntil([] { return kelvo::testing::lastBanner() == QStringLiteral("Moved to trash"); }));
  EXPECT_TRUE(waitUntil([&] { return shown.list()->cards().empty(); }));
  EXPECT_EQ(shown.trashButton()->count(), 1);

  // Undo sits in the banner now showing, so this relies on the wait for "Moved to trash" above.
  auto* undo = NotificationBar::currentBanner()->findChild<PopButton*>(QStringLiteral("BannerAction"));
  ASSERT_NE(undo, nullptr);
  EXPECT_EQ(undo->surface()->accessibleName(), QStringLiteral("Undo"));
  QTest::mouseClick(undo->surface(), Qt::LeftButton);
  ASSERT_TRUE(waitUntil([&] { return items().size() == 1; }));
  EXPECT_TRUE(QFileInfo::exists(photo));
  ASSERT_TRUE(waitUntil([&] { return shown.list()->cards().size() == 1; }));
  EXPECT_EQ(shown.trashButton()->count(), 0);
}

TEST_F(ItemActions, TrashingAFileDeletedBehindTheProgramsBackSaysItIsGone) {
  const QString photo = writePhoto(inCamera(QStringLiteral("gone.jpg")));
  CameraPage& shown = openPage();
  ASSERT_EQ(shown.list()->cards().size(), 1u);
  // The file goes after the page has listed it and no rescan follows, so the card is still there
  // to be clicked.
  ASSERT_TRUE(QFile::remove(photo));
  tileOf(shown.list()->cards().front(), QStringLiteral("Delete"))->click();
  buttonOnTop(QStringLiteral("Move to trash"))->click();
  EXPECT_TRUE(waitUntil(
      [] { return kelvo::testing::lastBanner() == QStringLiteral("Could not move it to the trash: It is gone"); }));
}

TEST_F(ItemActions, TappingAPhotoOpensThePagerAndTheViewerIsRememberedWhileOpen) {
  writePhoto(inCamera(QStringLiteral("one.jpg")));
  CameraPage& shown = openPage();
  writePhoto(inCamera(QStringLiteral("two.jpg")), Qt::green);
  // The second photo was written after the page opened; the rescan brings it into the roll, and
  // the events handled next let the list show its card.
  run(roll->rescan());
  QCoreApplication::processEvents();
  ASSERT_EQ(shown.list()->cards().size(), 2u);
  QWidget* picture = shown.list()->cards()[1]->picture()->findChild<QWidget*>(QStringLiteral("RollPicture"));
  ASSERT_NE(picture, nullptr);
  QTest::mouseClick(picture, Qt::LeftButton);
  ASSERT_TRUE(waitUntil([&] { return qobject_cast<ItemPager*>(window->top()) != nullptr; }));
  window->navigator->pop();
  // The pager's entry has to be gone before the viewer opens, or the count of one below would not
  // be the viewer's alone.
  ASSERT_TRUE(waitUntil([&] { return shown.taken().openScreens().empty(); }));

  // The task is started without waiting for its end, because the checks look at the remembered
  // entry while the viewer is still open.
  startLogged(shown.taken().fullScreen(shown.list()->cards()[1]->item(), true), "test");
  ASSERT_TRUE(waitUntil([&] { return qobject_cast<MediaViewerPage*>(window->top()) != nullptr; }));
  ASSERT_EQ(shown.taken().openScreens().size(), 1u);
  EXPECT_EQ((*shown.taken().openScreens().front())["s"], "full");
  EXPECT_EQ((*shown.taken().openScreens().front())["own"], true);
  window->navigator->pop();
  ASSERT_TRUE(waitUntil([&] { return shown.taken().openScreens().empty(); }));
}

}  // namespace
}  // namespace kelvo::testing
