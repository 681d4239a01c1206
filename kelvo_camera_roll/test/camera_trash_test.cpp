// The camera's views of its trash bin: the item stored with a row, and the
// trash screen over a real roll's bin with the camera's tiles and preview,
// real widgets offscreen.
#include "ui/camera_tile.h"
#include "ui/camera_trash.h"

#include "pool_latch.h"
#include "roll_test_support.h"

#include "kelvo_trash_page.h"
#include "messages/notification_bar.h"
#include "navigation/nav_buttons.h"
#include "navigator.h"
#include "overlay_host.h"
#include "trash_picture_tile.h"
#include "ui/media_viewer.h"
#include "banner_log.h"

#include <QApplication>
#include <QImage>
#include <QPushButton>
#include <QTest>

namespace kelvo {
namespace {

using testing::MediaRollTest;
using testing::run;
using testing::storedItem;
using testing::waitUntil;
using testing::writeFile;

TrashRow rowWithExtra(std::optional<Json> extra) {
  return TrashRow{.key = QStringLiteral("trash:/bin/123_IMG_1.jpg"),
                  .name = QStringLiteral("IMG_1.jpg"),
                  .entry = TrashEntry(QStringLiteral("/bin/123_IMG_1.jpg"), QStringLiteral("/photos/IMG_1.jpg"), 0,
                                      false, std::move(extra))};
}

TEST(CameraTrashItem, TheStoredItemIsReadWithTheBinPath) {
  const auto item = cameraTrashItem(rowWithExtra(Json::parse(
      R"({"cameraItem": {"path": "/photos/VID_1.mp4", "name": "VID_1.mp4", "mime": "video/mp4", "kind": "video",
          "takenAt": "2024-05-01T10:20:30.123Z", "pairId": "p1", "side": "back"}})")));
  ASSERT_TRUE(item);
  EXPECT_EQ(item->path(), "/bin/123_IMG_1.jpg");
  EXPECT_EQ(item->name(), "VID_1.mp4");
  EXPECT_EQ(item->mime(), "video/mp4");
  EXPECT_EQ(item->kind(), CameraKind::video);
  EXPECT_EQ(item->side(), "back");
  EXPECT_EQ(item->takenAt().toUTC(), QDateTime(QDate(2024, 5, 1), QTime(10, 20, 30, 123), Qt::UTC));
  // The bin path stands in for a stored path that is missing.
  EXPECT_TRUE(cameraTrashItem(rowWithExtra(Json::parse(R"({"cameraItem": {"kind": "audio"}})"))));
  // No map, no item, no object, or a kind that is no kind: nothing.
  for (const char* extra : {R"({})", R"({"cameraItem": 3})", R"({"cameraItem": {"path": "/a", "kind": "Video"}})",
                            R"({"cameraItem": {"path": "/a"}})", R"([1])"}) {
    EXPECT_FALSE(cameraTrashItem(rowWithExtra(Json::parse(extra)))) << extra;
  }
  EXPECT_FALSE(cameraTrashItem(rowWithExtra(std::nullopt)));
}

class CameraTrashScreen : public MediaRollTest {
 protected:
  CameraTrashScreen() {
    root.resize(600, 800);
    OverlayHost::install(&root);
    navigator = new Navigator(&root);
    navigator->resize(root.size());
  }
  // The screen goes first; then the bin's listings that it started end
  // (the bin takes them in turn) before the roll and its bin go.
  ~CameraTrashScreen() override {
    delete navigator;
    if (roll) run(roll->bin().all());
    waitUntil([] { return false; }, std::chrono::milliseconds(20));
  }

  // A photo and a sound in the roll, both moved to its bin; the trash
  // screen open on the bin.
  void openOnTrashedItems() {
    QImage image(64, 48, QImage::Format_RGB32);
    image.fill(Qt::darkGreen);
    photo = inCamera(QStringLiteral("Kelvo 1.jpg"));
    QDir().mkpath(cameraFolder());
    ASSERT_TRUE(image.save(photo, "JPEG"));
    sound = writeFile(soundFolder() + QStringLiteral("/Birds.m4a"), "sound");
    storeRoll(Json::array({storedItem(photo, "photo", "2024-05-01T10:00:00.000Z"),
                           storedItem(sound, "audio", "2024-05-01T09:00:00.000Z")}));
    CameraRoll& made = loadedRoll();
    ASSERT_EQ(items().size(), 2u);
    for (const CameraItem& item : items()) ASSERT_TRUE(run(made.trash(item)));
    ASSERT_TRUE(items().empty());
    TrashSource* bin = &made.bin();
    (void)navigator->push(std::make_unique<PageRoute>([this, bin] {
      page = new KelvoTrashPage({bin}, QStringLiteral("Kept 30 days."), cameraTrashPicture, previewCameraTrash);
      return page;
    }));
    root.show();
    ASSERT_TRUE(waitUntil([this] { return page->view()->rows() && page->view()->rows()->size() == 2; }));
  }
  TrashPictureTile* tile(const QString& name) const {
    for (auto* tile : page->findChildren<TrashPictureTile*>())
      if (tile->row().name == name && tile->isVisibleTo(page)) return tile;
    return nullptr;
  }
  MediaViewerPage* viewer() const { return qobject_cast<MediaViewerPage*>(navigator->current()->content()); }
  MediaViewerPage* preview(const QString& name) {
    QTest::mouseClick(tile(name), Qt::LeftButton);
    return viewer();
  }
  static QPushButton* button(const QString& text) {
    for (QWidget* widget : QApplication::allWidgets())
      if (auto* found = qobject_cast<QPushButton*>(widget); found && found->isVisible() && found->text() == text)
        return found;
    return nullptr;
  }
  // Answers the confirmation that is open.
  static void answer(bool confirm) {
    ASSERT_TRUE(waitUntil([] { return button(QStringLiteral("Cancel")) != nullptr; }));
    QTest::mouseClick(button(confirm ? QStringLiteral("Delete forever") : QStringLiteral("Cancel")), Qt::LeftButton);
    ASSERT_TRUE(waitUntil([] { return button(QStringLiteral("Cancel")) == nullptr; }));
  }
  QString inBin(const QString& name) const { return tile(name)->row().entry.bin(); }

  QWidget root;
  Navigator* navigator = nullptr;
  KelvoTrashPage* page = nullptr;
  QString photo;
  QString sound;
};

TEST_F(CameraTrashScreen, RowsShowTheItemsTilesAndASoundPreviewsAsAVideo) {
  ASSERT_NO_FATAL_FAILURE(openOnTrashedItems());
  for (const char* name : {"Kelvo 1.jpg", "Birds.m4a"}) {
    ASSERT_TRUE(tile(QLatin1String(name))) << name;
    auto* picture = tile(QLatin1String(name))->findChild<CameraTile*>();
    ASSERT_TRUE(picture) << name;
    EXPECT_EQ(picture->entry().item().path(), inBin(QLatin1String(name)));
  }
  MediaViewerPage* shown = preview(QStringLiteral("Birds.m4a"));
  ASSERT_TRUE(shown);
  EXPECT_TRUE(shown->findChild<QWidget*>(QStringLiteral("video0")));
  EXPECT_EQ(shown->controlLabels(), QStringList({"Put back", "Delete forever", "OK"}));
  shown->pressControl(QStringLiteral("OK"));
  ASSERT_TRUE(waitUntil([&] { return navigator->current()->content() == page; }));
  shown = preview(QStringLiteral("Kelvo 1.jpg"));
  ASSERT_TRUE(shown);
  EXPECT_FALSE(shown->findChild<QWidget*>(QStringLiteral("video0")));
}

TEST_F(CameraTrashScreen, PutBackClosesThePreviewAtOnceAndListsTheItemAgain) {
  ASSERT_NO_FATAL_FAILURE(openOnTrashedItems());
  MediaViewerPage* shown = preview(QStringLiteral("Kelvo 1.jpg"));
  ASSERT_TRUE(shown);
  testing::PoolLatch held;  // the move back waits until the closing is seen
  shown->pressControl(QStringLiteral("Put back"));
  EXPECT_EQ(navigator->current()->content(), page);  // closed before the file is back
  EXPECT_FALSE(QFileInfo::exists(photo));
  held.release();
  ASSERT_TRUE(waitUntil([&] { return items().size() == 1; }));
  EXPECT_EQ(items().front().name(), "Kelvo 1.jpg");
  EXPECT_TRUE(QFileInfo::exists(items().front().path()));
  EXPECT_TRUE(waitUntil([&] { return kelvo::testing::lastBanner() == "Put back \"Kelvo 1.jpg\"."; }));
}

TEST_F(CameraTrashScreen, DeleteForeverDeclinedLeavesThePreviewOpenAndConfirmedClosesIt) {
  ASSERT_NO_FATAL_FAILURE(openOnTrashedItems());
  const QString file = inBin(QStringLiteral("Birds.m4a"));
  MediaViewerPage* shown = preview(QStringLiteral("Birds.m4a"));
  ASSERT_TRUE(shown);
  shown->pressControl(QStringLiteral("Delete forever"));
  answer(false);
  EXPECT_EQ(viewer(), shown);
  EXPECT_TRUE(QFileInfo::exists(file));
  shown->pressControl(QStringLiteral("Delete forever"));
  answer(true);
  ASSERT_TRUE(waitUntil([&] { return navigator->current()->content() == page; }));
  EXPECT_FALSE(QFileInfo::exists(file));
  EXPECT_TRUE(items().empty());
}

// A preview opened again by Forward (after Back, OK or Esc) is a page of its
// own: its actions close it as they closed the first one.
TEST_F(CameraTrashScreen, ThePreviewClosesOnItsActionsHoweverItWasReached) {
  ASSERT_NO_FATAL_FAILURE(openOnTrashedItems());
  NavHistory& history = NavHistory::instance();
  navigator->addObserver(&history);
  // Closed each way in turn, then opened again by Forward.
  const auto reopened = [&](MediaViewerPage* shown) -> MediaViewerPage* {
    for (const char* how : {"Back", "OK", "Esc"}) {
      if (QLatin1String(how) == QLatin1String("Back")) history.back(shown);
      else if (QLatin1String(how) == QLatin1String("OK")) shown->pressControl(QStringLiteral("OK"));
      else QTest::keyClick(shown, Qt::Key_Escape);
      EXPECT_TRUE(waitUntil([&] { return navigator->current()->content() == page; })) << how;
      history.forward();
      shown = viewer();
      EXPECT_TRUE(shown) << how;
      if (!shown) return nullptr;
    }
    return shown;
  };
  const QString file = inBin(QStringLiteral("Birds.m4a"));
  MediaViewerPage* shown = reopened(preview(QStringLiteral("Kelvo 1.jpg")));
  ASSERT_TRUE(shown);
  shown->pressControl(QStringLiteral("Put back"));
  EXPECT_TRUE(waitUntil([&] { return navigator->current()->content() == page; }));
  ASSERT_TRUE(waitUntil([&] { return items().size() == 1; }));

  shown = reopened(preview(QStringLiteral("Birds.m4a")));
  ASSERT_TRUE(shown);
  shown->pressControl(QStringLiteral("Delete forever"));
  answer(true);
  EXPECT_TRUE(waitUntil([&] { return navigator->current()->content() == page; }));
  EXPECT_FALSE(QFileInfo::exists(file));
  navigator->removeObserver(&history);
}

TEST_F(CameraTrashScreen, ARowWithoutACameraItemShowsItsIconAndOpensNothing) {
  ASSERT_NO_FATAL_FAILURE(openOnTrashedItems());
  TrashRow plain = rowWithExtra(Json::object());
  QWidget* picture = cameraTrashPicture(page, plain);
  EXPECT_EQ(picture->objectName(), "trashRowIcon");
  delete picture;
  run(previewCameraTrash(page->view(), plain, TrashPreviewActions::of(page->view(), plain)));
  EXPECT_EQ(navigator->current()->content(), page);
}

}  // namespace
}  // namespace kelvo
