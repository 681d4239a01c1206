// The camera roll's photos through the real photo editor and filter page,
// opened by the hooks the application entry fills.
#include "home_test_support.h"
#include "media_fixture.h"

#include "image_editor_view.h"
#include "photo_editor_entry.h"
#include "services/photo_editor_hooks.h"
#include "ui/filter_page.h"
#include "ui/photo_editor.h"
#include "services/media_drafts.h"

#include <QAbstractButton>
#include <QDir>
#include <QFile>
#include <QTest>

#include <gtest/gtest.h>

namespace kelvo::testing {
namespace {

// The fixture wires the real editor and filter page into the home test's window. The hooks are
// static and outlive a fixture, so the destructor empties what the constructor had filled;
// otherwise a later test in the same process would still find them set.
class RollHandOver : public HomeTest {
 protected:
  RollHandOver() { attachPhotoEditor(); }
  ~RollHandOver() override {
    PhotoEditHooks::editPhoto = {};
    PhotoEditHooks::cameraPhotoEditorConfigs = {};
    PhotoEditHooks::pickFilter = {};
  }
  CountingRunner runner_;  // the real FFmpeg job runner, published as the service
  // Polls until a page of this type is visible under the window's root; findChildren searches the
  // whole tree, and a hidden page does not count. Answers null when the wait runs out, so callers
  // assert on it before use.
  template <class Page>
  Page* shownPage() const {
    Page* page = nullptr;
    waitUntil([&] {
      for (Page* found : window->root.findChildren<Page*>())
        if (found->isVisible()) page = found;
      return page != nullptr;
    });
    return page;
  }
};

TEST_F(RollHandOver, AnEditedRollPhotoReplacesItsItemKeepingItsTakenTime) {
  // The temporary "camera" folder is the program's: what is in it at the
  // end must be this edit's.
  QDir(QDir::tempPath() + QStringLiteral("/camera")).removeRecursively();
  writePhoto(inCamera(QStringLiteral("e.jpg")));
  CameraPage& shown = openPage();
  // A copy, since the roll's own item is replaced and the old path and time are compared
  // afterwards.
  const CameraItem before = items().front();
  tileOf(shown.list()->cards().front(), QStringLiteral("Edit photo"))->click();
  auto* editor = shownPage<PhotoEditorPage>();
  ASSERT_NE(editor, nullptr);
  ASSERT_TRUE(waitUntil([&] { return editor->editor() && editor->editor()->isDecoded(); }));
  ImageEditorView* view = editor->editor();
  EXPECT_NE(view->findChild<QWidget*>(QStringLiteral("open-tune-editor-btn")), nullptr) << "the camera's configuration";
  // The stroke runs along row 24 of a 64 x 48 photo and is 12 wide, so it covers about rows 18 to
  // 30; the pixel (32, 24) checked below lies in its middle.
  view->addLayer(std::make_shared<const EditorLayer>(
      strokeFromPicturePoints({QPointF(0, 24), QPointF(64, 24)}, {Qt::blue, 12}, PaintMode::pen)));
  QTest::mouseClick(view->findChild<QAbstractButton*>(QStringLiteral("image-editor-done")), Qt::LeftButton);
  // Replacing happens after the click returns; a changed path is the sign that the roll has taken
  // the edit.
  ASSERT_TRUE(waitUntil([&] { return items().front().path() != before.path(); }));
  EXPECT_EQ(items().size(), 1u);
  EXPECT_EQ(items().front().takenAtMicros(), before.takenAtMicros());
  const QImage edited(items().front().path());
  EXPECT_EQ(edited.size(), QSize(64, 48));
  EXPECT_GT(edited.pixelColor(32, 24).blue(), 180);
  EXPECT_TRUE(waitUntil([&] { return shown.taken().openScreens().empty() && !shown.taken().busy(); }));
  EXPECT_TRUE(QDir(QDir::tempPath() + QStringLiteral("/camera")).entryList({QStringLiteral("*.jpg")}).isEmpty())
      << "the edited photo's file in the temporary folder goes once the roll holds it";
}

// Done keeps the edited photo in the roll before the draft goes: while the
// photo cannot be kept, the item and its draft stay and the editor stays
// open; Done again, once it can be, replaces the item and drops the draft.
TEST_F(RollHandOver, AnEditThatCannotBeKeptLeavesTheItemAndItsDraftForAnotherTry) {
  writePhoto(inCamera(QStringLiteral("k.jpg")));
  CameraPage& shown = openPage();
  const CameraItem before = items().front();
  // Reads the store anew at each call, under the original photo's path, so the same lambda shows
  // the draft both present and gone.
  const auto draft = [&] { return run(MediaDrafts::instance().load(QStringLiteral("photo_edit"), before.path())); };
  // A file where the temporary "camera" folder goes: no photo can be kept.
  const QString camera = QDir::tempPath() + QStringLiteral("/camera");
  QDir(camera).removeRecursively();
  // Opening for writing creates a plain file under the folder's name, and a folder cannot be made
  // while it is there. A folder left from before has to go first, or this open would fail.
  QFile blocker(camera);
  ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
  blocker.close();

  tileOf(shown.list()->cards().front(), QStringLiteral("Edit photo"))->click();
  auto* editor = shownPage<PhotoEditorPage>();
  ASSERT_NE(editor, nullptr);
  ASSERT_TRUE(waitUntil([&] { return editor->editor() && editor->editor()->isDecoded(); }));
  // Turns null when the page is destroyed, so the checks below can tell a closed page without
  // touching a dangling pointer.
  QPointer<PhotoEditorPage> page(editor);
  ImageEditorView* view = editor->editor();
  view->addLayer(std::make_shared<const EditorLayer>(
      strokeFromPicturePoints({QPointF(0, 24), QPointF(64, 24)}, {Qt::blue, 12}, PaintMode::pen)));
  // Waits for the second history step rather than for just any stored draft, so that Done is not
  // clicked before the store has caught up with the stroke.
  ASSERT_TRUE(waitUntil([&] {
    const auto stored = draft();
    return stored && (*stored)["history"]["steps"].size() == 2;
  }));
  bool settled = false;
  // Connected before the click, so the signal cannot be missed.
  QObject::connect(view, &ImageEditorView::doneSettled, [&] { settled = true; });
  QTest::mouseClick(view->findChild<QAbstractButton*>(QStringLiteral("image-editor-done")), Qt::LeftButton);
  ASSERT_TRUE(waitUntil([&] { return settled && page && !page->isKeeping(); }, std::chrono::seconds(30)));
  // A close that is still queued gets its chance to run here; without these rounds the visibility
  // check could pass too early.
  for (int i = 0; i < 20; ++i) QCoreApplication::processEvents();
  EXPECT_TRUE(page && page->isVisible()) << "the editor stays open";
  EXPECT_EQ(items().front().path(), before.path());
  EXPECT_TRUE(QFile::exists(before.path()));
  EXPECT_TRUE(draft()) << "the draft stays for another try";

  // With the blocking file gone the folder can be made, and the second Done goes through the same
  // open editor.
  ASSERT_TRUE(QFile::remove(camera));
  QTest::mouseClick(view->findChild<QAbstractButton*>(QStringLiteral("image-editor-done")), Qt::LeftButton);
  ASSERT_TRUE(waitUntil([&] { return items().front().path() != before.path(); }, std::chrono::seconds(30)));
  EXPECT_EQ(items().size(), 1u);
  EXPECT_TRUE(waitUntil([&] { return !draft(); }));
  EXPECT_TRUE(waitUntil([&] { return !page || !page->isVisible(); })) << "the editor closes once the photo is kept";
  EXPECT_TRUE(QDir(camera).entryList({QStringLiteral("*.jpg")}).isEmpty());
}

TEST_F(RollHandOver, AReopenedFilterScreenAddsTheFilteredPhotoFirst) {
  writePhoto(inCamera(QStringLiteral("f.jpg")));
  CameraPage& shown = openPage();
  const CameraItem item = items().front();
  // The task is held, not run to its end, because the page it opens must be clicked first; its
  // result is collected after Apply.
  auto reopening = shown.taken().reopenOne(Json{{"s", "filter"}, {"path", item.path().toStdString()}});
  auto* page = shownPage<FilterPage>();
  ASSERT_NE(page, nullptr);
  for (FilterTile* tile : page->tiles())
    if (tile->filter().id == QLatin1String("negative")) QTest::mouseClick(tile, Qt::LeftButton);
  ASSERT_TRUE(page->applyButton()->isEnabled());
  // The page may be gone by the time the wait below fails, and the failure message reads its hint
  // only while it exists.
  QPointer<FilterPage> guard(page);
  QTest::mouseClick(page->applyButton(), Qt::LeftButton);
  EXPECT_TRUE(run(std::move(reopening)));
  ASSERT_TRUE(waitUntil([&] { return items().size() == 2; }, std::chrono::seconds(60)))
      << (guard ? guard->hint().toStdString() : "the page is gone");
  EXPECT_NE(items().front().path(), item.path());
  EXPECT_EQ(items().back().path(), item.path());
  // The negative of red (255, 0, 0) is (0, 255, 255), so green rises from near 0 to near 255.
  EXPECT_GT(QImage(items().front().path()).pixelColor(10, 10).green(), 200) << "red turned to its negative";
}

}  // namespace
}  // namespace kelvo::testing
