// The burst grid and the burst viewer offscreen over real archives.
#include "ui/burst_archives_page.h"
#include "ui/burst_tile.h"
#include "ui/burst_viewer.h"
#include "ui/picture_view.h"
#include "ui/zoom_picture.h"

#include "burst_fixture.h"
#include "kelvo/engine/disk_full.h"
#include "messages/notification_bar.h"
#include "services/camera_media.h"
#include "kit_window.h"
#include "test_support.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFileInfo>
#include <QImage>
#include <QPointer>
#include <QPushButton>
#include <QTest>

namespace kelvo {
namespace {

using testing::archiveOf;
using testing::clipOf;
using testing::KitWindow;
using testing::kGzip;
using testing::kZstd;
using testing::waitUntil;

// Base name of the archives and their covers. A larger number counts as newer, so kMs + 60000
// comes before kMs in the grid.
constexpr qint64 kMs = 1700000000000;

// Page 0 is the cover and page n shows frames[n - 1]. With three frames, page 4 lies past the end
// and gets an empty caption instead of a bad access.
TEST(BurstTexts, CaptionsFromTheIndexFrames) {
  // The frames cover a numeric and a text round, missing keys, and flags stored as false, which
  // must add no sign.
  const std::vector<Json> frames{Json::parse(R"({"round": 2, "blurry": true})"),
                                 Json::parse(R"({"allSmiling": false, "nobodyBlinking": false, "blurry": false})"),
                                 Json::parse(R"({"round": "jump", "allSmiling": true, "nobodyBlinking": true})")};
  struct Case {
    int page;
    const char* caption;
  };
  for (const Case& c : {Case{0, "★ The burst's photo"}, Case{1, "2  💨"}, Case{2, ""}, Case{3, "jump  😀  👁"},
                        Case{4, ""}}) {
    EXPECT_EQ(burstCaption(frames, c.page), QString::fromUtf8(c.caption)) << c.page;
  }
  // The badge counts the cover as a shot, so an index count of 0 gives 1. The delete message names
  // the cover separately and keeps the 0.
  EXPECT_EQ(burstBadgeText(0), "1 shots");
  EXPECT_EQ(burstDeleteMessage(0),
            "Its 0 shots and its cover go. Photos you saved from it stay in your camera folder.");
}

// Adds a window to the archive fixture. Tests place their archives first and then call openGrid,
// which returns once the folder has been listed.
class BurstScreensTest : public testing::BurstTest {
 protected:
  void TearDown() override {
    // The window and its pages go before the base class clears the stills maker they may use.
    window_.reset();
    BurstTest::TearDown();
  }

  BurstArchivesPage* openGrid() {
    window_ = std::make_unique<KitWindow>([] { return new BurstArchivesPage; });
    auto* page = static_cast<BurstArchivesPage*>(window_->page());
    // The entries have no value until the listing is done, so an empty folder can be told from one
    // not read yet.
    EXPECT_TRUE(waitUntil([page] { return page->entries().has_value(); }));
    return page;
  }

  // The visible push button of the open dialog with this text.
  QPushButton* dialogButton(const QString& text) {
    // Hidden buttons are passed over, so a null result also means that the dialog has closed; the
    // tests wait on that.
    for (QPushButton* button : window_->root.findChildren<QPushButton*>()) {
      if (button->text() == text && button->isVisible()) return button;
    }
    return nullptr;
  }

  std::unique_ptr<KitWindow> window_;
};

TEST_F(BurstScreensTest, AnEmptyFolderSaysSo) {
  BurstArchivesPage* page = openGrid();
  EXPECT_EQ(page->message(),
            "No bursts kept yet. Take a Photo Burst and keep the rest in an archive, and it shows here.");
  EXPECT_TRUE(page->tiles().empty());
}

TEST_F(BurstScreensTest, TilesShowTheArchivesNewestFirstWithTheirCoversAndBadges) {
  // This older archive gets no cover file, so its tile must stay without one.
  place(QStringLiteral("%1.kelvoburst").arg(kMs), archiveOf(kZstd, {{"count", 0}}));
  place(QStringLiteral("%1.kelvoburst").arg(kMs + 60000), archiveOf(kGzip, {{"count", 4}}));
  QImage cover(64, 48, QImage::Format_RGB32);
  cover.fill(Qt::red);
  // A cover belongs to an archive by its base name: same number, with .jpg as the ending.
  ASSERT_TRUE(cover.save(folder() + QStringLiteral("/%1.jpg").arg(kMs + 60000)));

  BurstArchivesPage* page = openGrid();
  EXPECT_EQ(page->message(), "");
  ASSERT_EQ(page->tiles().size(), 2u);
  auto* newest = static_cast<BurstTile*>(page->tiles()[0]);
  auto* oldest = static_cast<BurstTile*>(page->tiles()[1]);
  EXPECT_EQ(newest->badge(), "5 shots");
  EXPECT_EQ(oldest->badge(), "1 shots");
  // The cover is loaded after the tile appears, so it has to be waited for.
  EXPECT_TRUE(waitUntil([newest] { return newest->hasCover(); }));
  EXPECT_FALSE(oldest->hasCover());
  // Square tiles at most 200 wide.
  EXPECT_EQ(newest->width(), newest->height());
  EXPECT_LE(newest->width(), 200);
}

TEST_F(BurstScreensTest, DeletingAsksFirstAndKeepingItDeletesNothing) {
  const QString archive = place(QStringLiteral("%1.kelvoburst").arg(kMs), archiveOf(kZstd, {{"count", 0}}));
  // The content does not matter here; the test just watches whether the file exists.
  const QString cover = place(QStringLiteral("%1.jpg").arg(kMs), QByteArray("not a picture"));
  BurstArchivesPage* page = openGrid();
  ASSERT_EQ(page->tiles().size(), 1u);

  page->askDelete(page->entries()->front());
  ASSERT_TRUE(waitUntil([&] { return dialogButton(QStringLiteral("Keep it")) != nullptr; }));
  dialogButton(QStringLiteral("Keep it"))->click();
  ASSERT_TRUE(waitUntil([&] { return dialogButton(QStringLiteral("Keep it")) == nullptr; }));
  // Gives work queued by the closing dialog a chance to run, so a wrong deletion would show in the
  // checks below.
  QCoreApplication::processEvents();
  EXPECT_TRUE(QFileInfo::exists(archive));
  EXPECT_TRUE(QFileInfo::exists(cover));

  page->askDelete(page->entries()->front());
  ASSERT_TRUE(waitUntil([&] { return dialogButton(QStringLiteral("Delete")) != nullptr; }));
  dialogButton(QStringLiteral("Delete"))->click();
  // The empty grid is the sign that the deletion is through; the files are checked after that.
  ASSERT_TRUE(waitUntil([&] { return page->tiles().empty(); }));
  EXPECT_FALSE(QFileInfo::exists(archive));
  EXPECT_FALSE(QFileInfo::exists(cover));
  EXPECT_TRUE(page->message().startsWith("No bursts kept yet."));
}

TEST_F(BurstScreensTest, TheViewerPagesThroughTheCoverAndTheShotsAndDropsTheStillsWhenItCloses) {
  const Json index = Json::parse(R"({"count": 3, "frames": [{"round": 1, "allSmiling": true}, {}, {"blurry": true}]})");
  // Three frames in the clip match the count and the three entries of the index.
  place(QStringLiteral("%1.kelvoburst").arg(kMs), archiveOf(kZstd, index, clipOf(3)));
  BurstArchivesPage* page = openGrid();
  ASSERT_EQ(page->tiles().size(), 1u);
  static_cast<BurstTile*>(page->tiles()[0])->click();
  ASSERT_TRUE(waitUntil([&] { return window_->depth() == 2u; }));
  auto* viewer = dynamic_cast<BurstViewer*>(window_->top());
  ASSERT_NE(viewer, nullptr);
  EXPECT_EQ(viewer->title(), "Opening the burst…");
  // Opening runs FFmpeg to make the stills, so this wait is given a longer limit.
  ASSERT_TRUE(waitUntil([&] { return viewer->opened().has_value(); }, std::chrono::seconds(30)));

  // The cover and three stills make four pages.
  EXPECT_EQ(viewer->title(), "1 of 4");
  EXPECT_EQ(viewer->caption(), "★ The burst's photo");
  // Page 1 takes its caption from the first frame entry: round 1 and everyone smiling.
  viewer->showPage(1);
  EXPECT_EQ(viewer->title(), "2 of 4");
  EXPECT_EQ(viewer->caption(), "1  😀");
  viewer->showPage(2);
  EXPECT_EQ(viewer->caption(), "");
  // A page past the end is held to the last one: index 3, titled "4 of 4".
  viewer->showPage(9);
  EXPECT_EQ(viewer->title(), "4 of 4");
  EXPECT_EQ(viewer->caption(), "💨");

  // The folder is noted now, because the viewer that knows it is about to be destroyed.
  const QString stills = QFileInfo(viewer->opened()->stills().first()).path();
  ASSERT_TRUE(QFileInfo(stills).isDir());
  QPointer<BurstViewer> closing(viewer);
  window_->navigator->pop();
  // The navigator lets go of a closed page later.
  EXPECT_TRUE(waitUntil([&] {
    // Deferred deletes are sent explicitly, since plain event processing at this loop level may
    // leave them waiting.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    return closing.isNull();
  }));
  // Closing the viewer must also remove the folder its stills were written to.
  EXPECT_TRUE(waitUntil([&] { return !QFileInfo::exists(stills); }));
}

TEST_F(BurstScreensTest, AnUnreadableArchiveShowsTheCoverAlone) {
  // The file is still listed by its name, although its content has no valid header.
  place(QStringLiteral("%1.kelvoburst").arg(kMs), QByteArray("not an archive at all"));
  BurstArchivesPage* page = openGrid();
  ASSERT_EQ(page->tiles().size(), 1u);
  page->openViewer(page->entries()->front());
  auto* viewer = dynamic_cast<BurstViewer*>(window_->top());
  ASSERT_NE(viewer, nullptr);
  ASSERT_TRUE(waitUntil([&] { return viewer->opened().has_value(); }));
  // Without stills the cover is the single page left.
  EXPECT_EQ(viewer->title(), "1 of 1");
  EXPECT_EQ(viewer->caption(), "★ The burst's photo");
}

// Shots that cannot be made (here a full disk, as the media service says
// it): the cover shows alone and the user is told why.
TEST_F(BurstScreensTest, StillsThatCannotBeMadeAreToldAndTheCoverShowsAlone) {
  place(QStringLiteral("%1.kelvoburst").arg(kMs), archiveOf(kZstd, Json{{"count", 3}}, clipOf(3)));
  // Replaces the maker set in SetUp, and must come before the viewer opens. TearDown clears it
  // again.
  BurstArchive::setStillsMaker([](QString, QString) -> QCoro::Task<QStringList> {
    // The co_return below is not reached, but it makes this lambda a coroutine. The exception then
    // travels in the task to whoever awaits it, instead of leaving the call itself.
    throw CameraMediaException(QString::fromLatin1(kDiskFullSentence));
    co_return QStringList();
  });
  BurstArchivesPage* page = openGrid();
  ASSERT_EQ(page->tiles().size(), 1u);
  page->openViewer(page->entries()->front());
  auto* viewer = dynamic_cast<BurstViewer*>(window_->top());
  ASSERT_NE(viewer, nullptr);
  ASSERT_TRUE(waitUntil([&] { return viewer->opened().has_value(); }, std::chrono::seconds(30)));
  EXPECT_EQ(viewer->title(), "1 of 1");
  EXPECT_TRUE(waitUntil([] { return NotificationBar::currentText() == QString::fromLatin1(kDiskFullSentence); }))
      << NotificationBar::currentText().value_or(QString()).toStdString();
}

TEST(BurstPicture, AnUnzoomedDragSwipesAndAZoomedOnePans) {
  testing::ScratchFolder folder;
  const QString file = folder.file(QStringLiteral("still.jpg"));
  QImage image(320, 240, QImage::Format_RGB32);
  image.fill(Qt::darkGreen);
  ASSERT_TRUE(image.save(file));
  // Declared before the view, whose callback holds a reference to it.
  std::vector<int> swipes;
  PictureView view(file, [&](int direction) { swipes.push_back(direction); });
  view.resize(400, 300);
  view.show();
  const auto drag = [&](QPoint from, QPoint to) {
    QTest::mousePress(&view, Qt::LeftButton, {}, from);
    QTest::mouseMove(&view, to);
    QTest::mouseRelease(&view, Qt::LeftButton, {}, to);
  };
  // Moving 150 to the left reports 1 and 150 to the right reports -1, even with 10 of drift
  // downwards. The third drag goes 20 across and 150 down, so it reports nothing.
  drag({300, 150}, {150, 150});
  drag({100, 150}, {250, 160});
  drag({200, 100}, {220, 250});  // mostly upright: no swipe
  EXPECT_EQ(swipes, (std::vector<int>{1, -1}));
  view.zoomPicture()->zoomTo(2);
  // The second half proves nothing unless the zoom took effect.
  ASSERT_TRUE(view.zoomPicture()->zoomed());
  swipes.clear();
  QWidget* picture = view.zoomPicture()->findChild<QWidget*>(QStringLiteral("picture"));
  ASSERT_NE(picture, nullptr);
  const QPoint before = picture->pos();
  // The events now go straight to the zoom widget. The same leftward drag that swiped before must
  // move the picture and report no swipe.
  QTest::mousePress(view.zoomPicture(), Qt::LeftButton, {}, {300, 150});
  QTest::mouseMove(view.zoomPicture(), {150, 150});
  QTest::mouseRelease(view.zoomPicture(), Qt::LeftButton, {}, {150, 150});
  EXPECT_TRUE(swipes.empty());
  EXPECT_NE(picture->pos(), before);
}

}  // namespace
}  // namespace kelvo
