// Remembered editor screens ("edit", "filter", "entryEdit") reopened on
// their items, and the viewer's Edit control, with stand-ins for the photo
// editor and the filter page (their own packages are not here).
#include "home_test_support.h"

#include "services/photo_editor_hooks.h"
#include "services/video_editor_hooks.h"
#include "ui/media_browsing.h"
#include "background.h"
#include "clock.h"
#include "ui/media_viewer.h"

#include <gtest/gtest.h>

namespace kelvo::testing {
namespace {

// The photo editor, the filter page and the media editor are reached through hooks, which these
// tests replace with small coroutines that note what they were given.
class ReopenedEditors : public HomeTest {
 protected:
  ~ReopenedEditors() override {
    PhotoEditHooks::editPhoto = {};
    PhotoEditHooks::pickFilter = {};
    VideoEditHooks::openMediaEditor = {};
  }

  // A photo editor that records the screens open while it is shown and
  // answers nothing (the edit is given up).
  std::shared_ptr<std::vector<Json>> recordEditor(TakenItems& taken) {
    // Shared between the test and the hook, so the list lives as long as either of them still
    // holds it.
    auto seen = std::make_shared<std::vector<Json>>();
    TakenItems* watched = &taken;
    PhotoEditHooks::editPhoto = [seen, watched](QWidget*, QByteArray, PhotoEditorConfigs, std::optional<QString>,
                                                PhotoEditHooks::Keep)
        -> QCoro::Task<std::optional<QByteArray>> {
      // The screens are copied at the time of the call, because openScreens() empties once the
      // editor has closed and the tests look at them later.
      for (const auto& screen : watched->openScreens()) seen->push_back(*screen);
      co_return std::nullopt;
    };
    return seen;
  }
};

// An "edit" screen names its item by path, an "entryEdit" screen by entry id. Both must lead to
// the same editor hook, and the screen remembered meanwhile must equal the one that was reopened.
TEST_F(ReopenedEditors, EditAndEntryEditReopenThePhotoEditorOnTheirItem) {
  const QString photo = writePhoto(inCamera(QStringLiteral("e.jpg")));
  CameraPage& shown = openPage();
  TakenItems& taken = shown.taken();
  const auto seen = recordEditor(taken);
  const CameraItem item = items().front();

  // The result only says that the reopening went ahead; the call of the editor is waited for
  // separately.
  EXPECT_TRUE(run(taken.reopenOne(Json{{"s", "edit"}, {"path", item.path().toStdString()}})));
  ASSERT_TRUE(waitUntil([&] { return seen->size() == 1; }));
  EXPECT_EQ(seen->front(), (Json{{"s", "edit"}, {"path", item.path().toStdString()}}));

  const std::string id = CameraEntry::idOf(item).toStdString();
  EXPECT_TRUE(run(taken.reopenOne(Json{{"s", "entryEdit"}, {"id", id}})));
  ASSERT_TRUE(waitUntil([&] { return seen->size() == 2; }));
  EXPECT_EQ(seen->back(), (Json{{"s", "entryEdit"}, {"id", id}}));
  EXPECT_TRUE(waitUntil([&] { return taken.openScreens().empty(); }));

  // A path that is not a text ends the reopening.
  EXPECT_FALSE(run(taken.reopenOne(Json{{"s", "edit"}, {"path", 7}})));
  // A missing path is refused just as one of the wrong type is.
  EXPECT_FALSE(run(taken.reopenOne(Json{{"s", "filter"}})));
}

TEST_F(ReopenedEditors, AReopenedFilterAddsItsResultFirstAndKeepsTheFilteredItem) {
  writePhoto(inCamera(QStringLiteral("f.jpg")));
  CameraPage& shown = openPage();
  const CameraItem item = items().front();
  const QString result = writePhoto(scratch.file(QStringLiteral("filtered/out.jpg")), Qt::blue);
  auto asked = std::make_shared<std::pair<QString, bool>>();
  PhotoEditHooks::pickFilter = [asked, result](QWidget*, QString path, bool isVideo)
      -> QCoro::Task<std::optional<QString>> {
    *asked = {path, isVideo};
    co_return std::optional<QString>(result);
  };
  EXPECT_TRUE(run(shown.taken().reopenOne(Json{{"s", "filter"}, {"path", item.path().toStdString()}})));
  // The roll starts with one item, so a count of two means the result was added beside the source
  // and did not take its place.
  ASSERT_TRUE(waitUntil([&] { return items().size() == 2; }));
  EXPECT_EQ(asked->first, item.path());
  EXPECT_FALSE(asked->second);
  // Only the difference from the source is checked here, not which path the added item has.
  EXPECT_NE(items().front().path(), item.path());
  EXPECT_EQ(items().back().path(), item.path());
  EXPECT_EQ(items().front().mime(), QStringLiteral("image/jpeg"));
  EXPECT_TRUE(QFileInfo::exists(item.path()));
  EXPECT_TRUE(waitUntil([&] { return shown.taken().openScreens().empty(); }));
}

// Steps a manual clock through the pauses of reopenOne, so ten seconds of retries need no real
// waiting and each try can be placed exactly.
TEST_F(ReopenedEditors, AnItemIsAskedForFortyTimesAQuarterSecondApart) {
  CameraPage& shown = openPage();
  const auto seen = recordEditor(shown.taken());
  struct Case {
    const char* what;
    // With 38 the file comes after the thirty-ninth try (at 38/4 seconds) has missed it, so the
    // fortieth finds it after 39 pauses. With 39 the fortieth try has missed it too and only the
    // closing pause is left, which makes 40.
    int appearsAfter;  // quarter seconds waited before the file is in the roll; -1: never
    bool opened;
    int pauses;        // quarter seconds waited in all
  };
  // Tries at 0, 1/4, ..., 39/4 seconds; a last quarter second after the fortieth.
  const Case cases[] = {
      {"never there", -1, false, 40},
      {"there for the fortieth try", 38, true, 39},
      {"there only after the fortieth try", 39, false, 40},
  };
  // Gives each case its own file name, so a file written by an earlier case cannot satisfy a later
  // one.
  int n = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const QString path = inCamera(QStringLiteral("late %1.jpg").arg(++n));
    // Made anew for each case, so that started() counts only the pauses of this case.
    Clock::Manual clock(QDateTime::currentDateTime());
    auto finishing = std::make_shared<detail::Finished<bool>>();
    const detail::Finished<bool>& finished = *finishing;
    QCoro::Task<void> reopening =
        detail::finish(shown.taken().reopenOne(Json{{"s", "edit"}, {"path", path.toStdString()}}), finishing);
    // The limit of 50 lies above the 40 pauses expected, so a reopening that never gives up fails
    // the check after the loop and does not hang the test.
    for (int waited = 0; !finished.done && waited <= 50; ++waited) {
      if (waited == c.appearsAfter) {
        writePhoto(path);
        run(roll->rescan());
      }
      EXPECT_EQ(clock.waiting(), 1);
      // A pause must last the full 250 ms: after 249 no further one may have begun, and the last
      // millisecond ends it and lets the next try run.
      clock.advance(std::chrono::milliseconds(249));
      EXPECT_EQ(clock.started(), waited + 1) << "asked again before a quarter second";
      clock.advance(std::chrono::milliseconds(1));
    }
    ASSERT_TRUE(finished.done);
    EXPECT_EQ(finished.value, std::optional<bool>(c.opened));
    EXPECT_EQ(clock.started(), c.pauses);
  }
  ASSERT_TRUE(waitUntil([&] { return !seen->empty(); }));  // the editor of the one that came in time
}

TEST_F(ReopenedEditors, TheViewersEditOpensThePhotoEditorAndAnItemOutsideTheListIsEditableOnlyWhenOwn) {
  writePhoto(inCamera(QStringLiteral("p.jpg")));
  CameraPage& shown = openPage();
  const auto seen = recordEditor(shown.taken());
  // Started without being awaited, so the test can go on and press the viewer's controls while it
  // is open.
  startLogged(shown.taken().fullScreen(items().front(), true), "test");
  ASSERT_TRUE(waitUntil([&] { return qobject_cast<MediaViewerPage*>(window->top()) != nullptr; }));
  auto* viewer = qobject_cast<MediaViewerPage*>(window->top());
  EXPECT_TRUE(viewer->controlLabels().contains(QStringLiteral("Edit")));
  viewer->pressControl(QStringLiteral("Edit"));
  // The viewer closes and the editor opens on the photo, remembered.
  ASSERT_TRUE(waitUntil([&] { return !seen->empty(); }));
  EXPECT_EQ(seen->back()["s"], "edit");
  EXPECT_EQ(seen->back()["path"], items().front().path().toStdString());
  EXPECT_EQ(qobject_cast<MediaViewerPage*>(window->top()), nullptr);
  ASSERT_TRUE(waitUntil([&] { return shown.taken().openScreens().empty(); }));

  // A photo the list does not show is viewed alone, editable only when own.
  const QString elsewhere = writePhoto(scratch.file(QStringLiteral("elsewhere/x.jpg")));
  // Built by hand and never added to the roll, so the list has no entry for it.
  const CameraItem outside(elsewhere, QStringLiteral("x.jpg"), QStringLiteral("image/jpeg"), CameraKind::photo, 42);
  for (const bool own : {true, false}) {
    startLogged(shown.taken().fullScreen(outside, own), "test");
    ASSERT_TRUE(waitUntil([&] { return qobject_cast<MediaViewerPage*>(window->top()) != nullptr; }));
    viewer = qobject_cast<MediaViewerPage*>(window->top());
    EXPECT_EQ(viewer->controlLabels().contains(QStringLiteral("Edit")), own) << own;
    // The viewer must be gone before the next pass, or its wait would find this one still on top
    // and read the wrong controls.
    window->navigator->pop();
    ASSERT_TRUE(waitUntil([&] { return shown.taken().openScreens().empty(); }));
  }
}

TEST_F(ReopenedEditors, WithoutAMediaEditorTheCardOffersNoEntry) {
  EXPECT_EQ(openPage().findChild<QAbstractButton*>(QStringLiteral("MediaEditorEntry")), nullptr);
}

TEST_F(ReopenedEditors, TheMediaEditorEntryOpensTheEditorAndARememberedOneReopensIt) {
  auto seen = std::make_shared<std::vector<std::pair<std::optional<QString>, std::vector<Json>>>>();
  // The hook has to be set before the page opens for the card to offer its entry, yet the items to
  // watch exist only afterwards. It therefore captures this pointer by reference and reads it when
  // called.
  TakenItems* watched = nullptr;
  VideoEditHooks::openMediaEditor = [seen, &watched](QWidget*, std::optional<QString> path) -> QCoro::Task<void> {
    std::vector<Json> open;
    for (const auto& screen : watched->openScreens()) open.push_back(*screen);
    seen->emplace_back(path, open);
    co_return;
  };
  CameraPage& shown = openPage();
  watched = &shown.taken();
  auto* entry = shown.findChild<QAbstractButton*>(QStringLiteral("MediaEditorEntry"));
  ASSERT_NE(entry, nullptr);
  entry->click();
  ASSERT_TRUE(waitUntil([&] { return seen->size() == 1; }));
  EXPECT_EQ(seen->front().first, std::nullopt) << "opened with no first file";
  EXPECT_EQ(seen->front().second, (std::vector<Json>{Json{{"s", "media"}}})) << "remembered while open";
  // The first screen must be forgotten before the reopening below, which expects exactly one
  // remembered screen.
  EXPECT_TRUE(waitUntil([&] { return watched->openScreens().empty(); }));

  // This reopening goes through the list, where the other tests ask taken() directly.
  EXPECT_TRUE(run(shown.list()->reopenOne(Json{{"s", "media"}})));
  ASSERT_TRUE(waitUntil([&] { return seen->size() == 2; }));
  EXPECT_EQ(seen->back().second, (std::vector<Json>{Json{{"s", "media"}}}));
}

}  // namespace
}  // namespace kelvo::testing
