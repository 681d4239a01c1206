// The home screen with a real roll on the temporary home: its bar, the
// Capture card, the start-up loads and the cards of what was taken.
#include "home_test_support.h"

#include "ui/camera_trash_button.h"

#include "cards/panel.h"
#include "cards/section_card.h"
#include "clock.h"
#include "ink_contrast.h"
#include "kelvo_trash.h"
#include "messages/notification_bar.h"
#include "navigation/app_bar.h"
#include "navigator.h"
#include "banner_log.h"

#include <QDir>
#include <QLabel>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

namespace kelvo::testing {
namespace {

using CameraPageTest = HomeTest;

TEST_F(CameraPageTest, StartLoadsTheRollDropsMissingFilesAndShowsOneCardPerItemNewestFirst) {
  const QString older = writePhoto(inCamera(QStringLiteral("a.jpg")));
  const QString newer = writePhoto(inCamera(QStringLiteral("b.jpg")), Qt::blue);
  storeRoll(Json::array({storedItem(newer, "photo", "2024-05-02T10:00:00.000Z"),
                         storedItem(inCamera(QStringLiteral("gone.jpg")), "photo", "2024-05-01T12:00:00.000Z"),
                         storedItem(older, "photo", "2024-05-01T10:00:00.000Z")}));
  CameraPage& shown = openPage();
  EXPECT_TRUE(roll->loaded());
  std::vector<TakenCard*> cards = shown.list()->cards();
  ASSERT_EQ(cards.size(), 2u);
  EXPECT_EQ(cards[0]->item().path(), newer);
  EXPECT_EQ(cards[1]->item().path(), older);
  EXPECT_EQ(paths(), QStringList({newer, older}));  // the missing file is not listed
  EXPECT_TRUE(cards[0]->findChild<QLabel*>(QStringLiteral("TakenCardHeader"))
                  ->text()
                  .startsWith(QStringLiteral("Photo · Thu, May 2, ")));
  // A photo offers Show in folder, Rename, Share and Delete (the editors
  // and the transcriber are not there).
  EXPECT_EQ(labelsOf(cards[0]), (std::vector<QString>{QStringLiteral("Show in folder"), QStringLiteral("Rename"),
                                                        QStringLiteral("Share"), QStringLiteral("Delete")}));
  EXPECT_TRUE(tileOf(cards[0], QStringLiteral("Delete"))->isEnabled());
}

// A stored roll that is not JSON is kept aside before the start's rescan
// writes the roll again, and the screen says where it is.
TEST_F(CameraPageTest, ADamagedStoredRollIsKeptAsideBeforeTheRescanWritesOverItAndTheScreenSaysWhere) {
  const QString damaged = QStringLiteral("[{\"path\": \"/home/me/Music/talk.m4a\", \"words\": [{\"te");
  storeSetting(CameraRoll::kRollKey, damaged);
  const QString photo = writePhoto(inCamera(QStringLiteral("a.jpg")));
  openPage();
  EXPECT_EQ(storedPaths(), QStringList{photo});  // the rescan wrote the roll again
  const QStringList aside =
      QDir(scratch.path()).entryList({QStringLiteral("preferences.json.camera.roll.unreadable-*")}, QDir::Files);
  ASSERT_EQ(aside.size(), 1);
  QFile copy(scratch.file(aside.front()));
  ASSERT_TRUE(copy.open(QIODevice::ReadOnly));
  EXPECT_EQ(QString::fromUtf8(copy.readAll()), damaged);
  EXPECT_EQ(kelvo::testing::lastBanner(),
            QStringLiteral("The stored camera roll could not be read; it was kept aside as %1.")
                .arg(scratch.file(aside.front())));
}

// A trash list cut off half way is set aside by the start's purge, and the
// window says once where the copy is.
TEST_F(CameraPageTest, ADamagedTrashListSetAsideIsToldOnceNamingTheCopy) {
  const QString bin = scratch.file(QStringLiteral("support/") + KelvoTrash::kBinName);
  QDir().mkpath(bin);
  const QByteArray damaged = R"([{"bin": "/x/1_a.jpg", "fr)";
  testing::writeFile(bin + QStringLiteral("/index.json"), damaged);
  openPage();
  const auto copies = [&] { return QDir(bin).entryList({QStringLiteral("index.json.damaged-*")}, QDir::Files); };
  ASSERT_TRUE(waitUntil([&] { return copies().size() == 1; }));
  const QString copy = bin + QLatin1Char('/') + copies().front();
  EXPECT_TRUE(waitUntil([&] {
    return kelvo::testing::lastBanner() ==
           QStringLiteral("The trash list could not be read; it was kept aside as %1.").arg(copy);
  })) << kelvo::testing::lastBanner().value_or(QString()).toStdString();
  EXPECT_EQ(testing::readFile(copy), damaged);
  // Listing the trash again tells nothing more.
  QSignalSpy again(&roll->bin(), &KelvoTrash::indexSetAside);
  (void)run(roll->bin().all());
  EXPECT_EQ(again.count(), 0);
}

// Two sticky notices found at one start (a trash list and a stored roll,
// both kept aside) are each seen: the later waits until the first is
// dismissed.
TEST_F(CameraPageTest, TwoStickyNoticesOfOneStartAreEachSeenInTurn) {
  const QString bin = scratch.file(QStringLiteral("support/") + KelvoTrash::kBinName);
  QDir().mkpath(bin);
  testing::writeFile(bin + QStringLiteral("/index.json"), R"([{"bin": "/x/1_a.jpg", "fr)");
  storeSetting(CameraRoll::kRollKey, QStringLiteral("[{\"path\": \"/home/me/Music/talk.m4a\", \"wor"));
  writePhoto(inCamera(QStringLiteral("a.jpg")));
  openPage();
  // What the window shows, dismissed one after the other.
  QStringList seen;
  while (seen.size() < 4 && waitUntil([] { return NotificationBar::currentText().has_value(); },
                                      std::chrono::seconds(seen.isEmpty() ? 10 : 2))) {
    seen << *NotificationBar::currentText();
    NotificationBar::currentBanner()->findChild<QPushButton*>(QStringLiteral("Dismiss"))->click();
    QCoreApplication::processEvents();
  }
  const auto saw = [&seen](const QString& start) {
    return std::any_of(seen.begin(), seen.end(), [&](const QString& text) { return text.startsWith(start); });
  };
  EXPECT_TRUE(saw(QStringLiteral("The stored camera roll could not be read; it was kept aside as ")))
      << seen.join(QLatin1Char('|')).toStdString();
  EXPECT_TRUE(saw(QStringLiteral("The trash list could not be read; it was kept aside as ")))
      << seen.join(QLatin1Char('|')).toStdString();
}

TEST_F(CameraPageTest, StartPurgesWhatLayInTheTrashThirtyDaysOrLonger) {
  writePhoto(inCamera(QStringLiteral("old.jpg")));
  writePhoto(inCamera(QStringLiteral("new.jpg")), Qt::blue);
  loadedRoll();
  ASSERT_EQ(items().size(), 2u);
  {
    Clock::Override clock([] { return QDateTime::currentDateTimeUtc().addDays(-31); });
    (void)run(roll->trash(items().front()));
  }
  (void)run(roll->trash(items().front()));
  ASSERT_EQ(run(roll->bin().all()).size(), 2u);
  run(roll->idle());
  roll.reset();

  CameraPage& shown = openPage();
  run(roll->idle());
  EXPECT_EQ(run(roll->bin().all()).size(), 1u);
  EXPECT_TRUE(waitUntil([&] { return shown.trashButton()->count() == 1; }));
}

TEST_F(CameraPageTest, BarHasTheTitleTrashWithItsCountAndSettingsAndTheCaptureCardFollowsItsSetting) {
  CameraPage& shown = openPage();
  EXPECT_EQ(shown.trashButton()->toolTip(), QStringLiteral("Trash"));
  EXPECT_EQ(shown.trashButton()->count(), 0);
  EXPECT_NE(shown.findChild<QWidget*>(QStringLiteral("CameraSettingsButton")), nullptr);
  EXPECT_EQ(shown.appBar()->shownActions().front(), shown.trashButton());
  EXPECT_TRUE(shown.captureCard()->open());
  EXPECT_EQ(shown.captureButton()->accessibleName(), QStringLiteral("Kelvo Norra Camera: take a photo or a video"));
  EXPECT_EQ(shown.captureCard()->titleLabel()->text(), QStringLiteral("Capture"));

  // Folding is remembered in the camera settings.
  shown.captureCard()->header()->click();
  EXPECT_FALSE(settings->captureOpen());
  EXPECT_FALSE(shown.captureCard()->open());

  // One item in the bin: the badge and "Trash, 1".
  const QString photo = writePhoto(inCamera(QStringLiteral("t.jpg")));
  run(roll->rescan());
  ASSERT_EQ(items().size(), 1u);
  (void)run(roll->trash(items().front()));
  EXPECT_EQ(shown.trashButton()->count(), 1);
  EXPECT_EQ(shown.trashButton()->toolTip(), QStringLiteral("Trash, 1"));
}

// A switch of the theme while the home is shown repaints every text in the
// new theme's colours: the bar's title, the Capture card, the cards' headers
// and hint lines, each read from the screen against what lies under it.
TEST_F(CameraPageTest, ASwitchOfTheThemeWhileShownLeavesEveryTextReadable) {
  struct Reset {
    ~Reset() { ThemeController::instance().setBrightness(Brightness::Light, false); }
  } reset;
  const QString photo = writePhoto(inCamera(QStringLiteral("p.jpg")));
  const QString sound = writeFile(soundFolder() + QStringLiteral("/talk.m4a"), "a");
  const Json words = {{"words", {{{"start", 0}, {"end", 900}, {"text", "hello"}}}}};
  storeRoll(Json::array({storedItem(sound, "audio", "2024-05-02T10:00:00.000Z", words),
                         storedItem(photo, "photo", "2024-05-01T10:00:00.000Z")}));
  ThemeController::instance().setBrightness(Brightness::Dark, false);
  openPage();
  for (Brightness brightness : {Brightness::Light, Brightness::Dark, Brightness::Light}) {
    ThemeController::instance().setBrightness(brightness, false);
    // The cards take their new colour over 200 ms.
    ASSERT_TRUE(waitUntil([this] {
      for (SectionCard* card : window->root.findChildren<SectionCard*>())
        if (card->colour() != themeOf().scheme.surfaceContainerLow) return false;
      return true;
    }));
    int read = 0;
    const QStringList faint = faintTexts(&window->root, 3.0, &read);
    EXPECT_GT(read, 8);
    EXPECT_TRUE(faint.isEmpty()) << (brightness == Brightness::Dark ? "dark:\n" : "light:\n")
                                 << faint.join(QLatin1Char('\n')).toStdString();
  }
}

TEST_F(CameraPageTest, BusyDisablesTheCaptureButtonAndEveryTile) {
  writePhoto(inCamera(QStringLiteral("p.jpg")));
  CameraPage& shown = openPage();
  ASSERT_EQ(shown.list()->cards().size(), 1u);
  auto never = std::make_shared<bool>(false);
  auto running = shown.taken().run([never]() -> QCoro::Task<void> { return waitUntilTask(never); });
  EXPECT_TRUE(shown.taken().busy());
  EXPECT_FALSE(shown.captureButton()->isEnabled());
  for (const QString& label : labelsOf(shown.list()->cards().front())) {
    SmallAction* tile = tileOf(shown.list()->cards().front(), label);
    EXPECT_FALSE(tile->isEnabled()) << label.toStdString();
    EXPECT_DOUBLE_EQ(tile->contentOpacity(), 0.4);
  }
  // A tap on a faded tile does nothing.
  QTest::mouseClick(tileOf(shown.list()->cards().front(), QStringLiteral("Delete")), Qt::LeftButton);
  QCoreApplication::processEvents();
  EXPECT_EQ(window->depth(), 1u);
  *never = true;
  run(std::move(running));
  EXPECT_FALSE(shown.taken().busy());
  EXPECT_TRUE(shown.captureButton()->isEnabled());
  EXPECT_TRUE(tileOf(shown.list()->cards().front(), QStringLiteral("Rename"))->isEnabled());
}

TEST(SmallActionTile, SeventySixWideWithItsLabelOnTwoLinesAtMost) {
  const SmallAction shortOne(QStringLiteral("share"), QStringLiteral("Share"), [] {}, false);
  const SmallAction longOne(QStringLiteral("folder_open"),
                            QStringLiteral("Show this one in the folder where it is kept on the disk"), [] {}, false);
  EXPECT_EQ(shortOne.width(), 76);
  EXPECT_EQ(longOne.width(), 76);
  EXPECT_EQ(shortOne.lines(), QStringList{QStringLiteral("Share")});
  ASSERT_EQ(longOne.lines().size(), 2);
  EXPECT_TRUE(longOne.lines().back().endsWith(QChar(0x2026)));
  EXPECT_GT(longOne.height(), shortOne.height());
  EXPECT_DOUBLE_EQ(shortOne.contentOpacity(), 1.0);
}

TEST_F(CameraPageTest, CardsAreMadeOnlyForTheRowsInViewAsTheListScrolls) {
  for (int i = 0; i < 30; ++i) writePhoto(inCamera(QStringLiteral("n%1.jpg").arg(i, 2, 10, QLatin1Char('0'))));
  CameraPage& shown = openPage();
  ASSERT_EQ(items().size(), 30u);
  const std::vector<TakenCard*> first = shown.list()->cards();
  ASSERT_FALSE(first.empty());
  EXPECT_LT(first.size(), 30u);
  EXPECT_EQ(first.front()->item().path(), items().front().path());
  QScrollBar* bar = shown.scroller()->verticalScrollBar();
  // Measured cards change the list's height: scroll until the end stays put.
  for (int i = 0; i < 10 && bar->value() != bar->maximum(); ++i) {
    bar->setValue(bar->maximum());
    QCoreApplication::processEvents();
  }
  bar->setValue(bar->maximum());
  QCoreApplication::processEvents();
  const std::vector<TakenCard*> last = shown.list()->cards();
  ASSERT_FALSE(last.empty());
  EXPECT_LT(last.size(), 30u);
  EXPECT_EQ(last.back()->item().path(), items().back().path());
}

}  // namespace
}  // namespace kelvo::testing
