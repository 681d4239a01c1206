// The photo editor page on the real image-editor view: opening, editing,
// leaving and resuming from its draft, Done, the text and highlighter
// rules and the face hooks.
#include "ui/photo_editor.h"

#include "dialogs/text_entry_sheet.h"
#include "image_editor_view.h"
#include "model/history_map.h"
#include "services/media_drafts.h"
#include "ui/editor_canvas.h"

#include "app_folders.h"
#include "disk_conditions.h"
#include "json_files.h"
#include "kelvo/engine/disk_full.h"
#include "services/camera_media_io.h"
#include "messages/notification_bar.h"
#include "navigator.h"
#include "overlay_host.h"
#include "pool_latch.h"
#include "stored_drafts.h"
#include "test_support.h"
#include "banner_log.h"
#include "ui/filter_page.h"
#include "ui/filter_bar.h"
#include "look/always_scrollbar.h"

#include <QAbstractButton>
#include <QBuffer>
#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImageWriter>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>
#include <QThreadPool>
#include <QWindow>

#include <gtest/gtest.h>

#include <atomic>

namespace kelvo {
namespace {

using testing::run;
using testing::waitUntil;

QByteArray photoJpeg(QSize size = {900, 600}) {
  QImage picture(size, QImage::Format_RGB32);
  picture.fill(QColor(90, 120, 150));
  QByteArray bytes;
  QBuffer buffer(&bytes);
  buffer.open(QIODevice::WriteOnly);
  QImageWriter writer(&buffer, "jpeg");
  writer.write(picture);
  return bytes;
}

LayerPtr stroke(QPointF from, QPointF to) {
  return std::make_shared<const EditorLayer>(strokeFromPicturePoints({from, to}, {Qt::red, 8}, PaintMode::pen));
}

// A stored draft whose history adds one stroke per step to the photo.
Json draftOfStrokes(int strokes) {
  EditorDocument first;
  first.picture = QImage(900, 600, QImage::Format_RGB32);
  EditHistory history(first);
  for (int i = 0; i < strokes; ++i) history.push(history.current().withLayers({stroke({10.0 + i, 10}, {200, 200})}));
  Json draft = Json::object();
  draft["history"] = historyToMap(history);
  return draft;
}

std::optional<Json> storedDraft(const QString& key) {
  return run(MediaDrafts::instance().load(QStringLiteral("photo_edit"), key));
}

// A caller's keep for Done: it looks whether the draft is still stored
// while it runs, and fails while told to.
struct KeepProbe {
  QString key;
  bool fail = true;
  int attempts = 0;
  bool draftWhileKeeping = false;
  std::optional<QByteArray> kept;
};

QCoro::Task<void> keepInto(KeepProbe* probe, QByteArray bytes) {
  ++probe->attempts;
  auto loading = MediaDrafts::instance().load(QStringLiteral("photo_edit"), probe->key);
  probe->draftWhileKeeping = (co_await std::move(loading)).has_value();
  if (probe->fail) throw std::runtime_error("No space left on the disk.");
  probe->kept = std::move(bytes);
}

class PhotoEditorTest : public ::testing::Test {
 protected:
  PhotoEditorTest() {
    root_.resize(1280, 800);
    OverlayHost::install(&root_);
    navigator_ = new Navigator(&root_);
    navigator_->resize(root_.size());
    (void)navigator_->push(std::make_unique<PageRoute>([] { return new QWidget; }));
    root_.show();
  }
  ~PhotoEditorTest() override {
    // A page left open answers before the fields it answers into go.
    if (opening_ && !answered_) {
      while (navigator_->canPop()) navigator_->pop();
      waitUntil([&] { return answered_; });
    }
    PhotoEditorFaces::open = {};
    PhotoEditorFaces::apply = {};
    PhotoEditorFaces::enabled = {};
  }

  // Opens the page and waits until its view shows the photo.
  PhotoEditorPage* open(std::optional<QString> key, PhotoEditorConfigs configs = cameraEditorConfigs(),
                        PhotoEditHooks::Keep keep = {}, QByteArray photo = photoJpeg()) {
    answer_.reset();
    answered_ = false;
    QWidget* context = navigator_->current()->content();
    opening_ = std::make_unique<QCoro::Task<void>>(wait(editPhoto(context, photo, configs, key, std::move(keep))));
    PhotoEditorPage* page = nullptr;
    EXPECT_TRUE(waitUntil([&] {
      page = nullptr;
      for (PhotoEditorPage* found : root_.findChildren<PhotoEditorPage*>())
        if (found->isVisible()) page = found;  // a closed page may wait for its deletion
      return page && page->editor() && page->editor()->isDecoded();
    }, std::chrono::seconds(30)));
    return page;
  }
  QCoro::Task<void> wait(QCoro::Task<std::optional<QByteArray>> task) {
    answer_ = co_await std::move(task);
    answered_ = true;
  }
  void click(QWidget* in, const char* key) {
    auto* button = in->findChild<QAbstractButton*>(QString::fromLatin1(key));
    ASSERT_TRUE(button && button->isVisible()) << key;
    QTest::mouseClick(button, Qt::LeftButton);
  }
  void drawOn(ImageEditorView* view, QPointF from, QPointF to) {
    EditorCanvas* canvas = view->canvas();
    const QTransform t = canvas->pictureToCanvas();
    QTest::mousePress(canvas, Qt::LeftButton, {}, t.map(from).toPoint());
    QTest::mouseMove(canvas, t.map((from + to) / 2).toPoint());
    QTest::mouseMove(canvas, t.map(to).toPoint());
    QTest::mouseRelease(canvas, Qt::LeftButton, {}, t.map(to).toPoint());
  }
  // Opens the page and waits until the opening's own draft writes are over.
  PhotoEditorPage* openSettled(const QString& key) {
    PhotoEditorPage* page = open(key);
    if (!page || !draftHasSteps(key, 1) ||
        !waitUntil([&] { return !page->isSavingDraft(); }, std::chrono::seconds(30)))
      return nullptr;
    for (int i = 0; i < 20; ++i) QCoreApplication::processEvents();
    return page;
  }
  // Waits until the stored draft's history has `steps` steps.
  bool draftHasSteps(const QString& key, size_t steps) {
    return waitUntil([&] {
      const auto draft = storedDraft(key);
      return draft && (*draft)["history"]["steps"].size() == steps;
    }, std::chrono::seconds(30));
  }

  std::unique_ptr<QCoro::Task<void>> opening_;
  std::optional<QByteArray> answer_;
  bool answered_ = false;
  // Last, so it goes first: a page still open answers into the fields above.
  QWidget root_;
  Navigator* navigator_ = nullptr;
};

TEST_F(PhotoEditorTest, LeavingKeepsTheDraftAndReopeningPutsStrokesAndTextsBack) {
  testing::ScratchFolder folder;
  const QString key = folder.file(QStringLiteral("IMG_1.jpg"));
  PhotoEditorPage* page = open(key);
  ImageEditorView* view = page->editor();
  EXPECT_NE(view->findChild<QWidget*>(QStringLiteral("open-filter-editor-btn")), nullptr) << "the camera's tools";
  EXPECT_EQ(view->findChild<QWidget*>(QStringLiteral("open-faces-btn")), nullptr);

  click(view, "open-paint-editor-btn");
  drawOn(view, {100, 100}, {400, 100});
  click(view, "image-editor-apply");
  view->addLayer(std::make_shared<const EditorLayer>(
      textLayerAt({QStringLiteral("Kept"), Qt::AlignHCenter, Qt::white, Qt::black, TextBackgroundMode::backgroundAndColour, 1.0},
                  {450, 300})));
  // A stroke of a paint editor still open when the user leaves.
  click(view, "open-paint-editor-btn");
  drawOn(view, {100, 500}, {300, 500});
  ASSERT_TRUE(draftHasSteps(key, 3));
  ASSERT_TRUE(waitUntil([&] {
    const auto draft = storedDraft(key);
    return draft && draft->contains("paint") && (*draft)["paint"].size() == 1;
  }));
  EXPECT_FALSE(storedDraft(key)->contains("faces"));

  navigator_->pop();  // the system's Back, with the paint editor still open
  ASSERT_TRUE(waitUntil([&] { return answered_; }));
  EXPECT_FALSE(answer_) << "leaving without Done answers nothing";
  ASSERT_TRUE(storedDraft(key));

  page = open(key);
  ASSERT_TRUE(waitUntil([&] { return page->editor()->document().layers.size() == 3; }));
  const auto& layers = page->editor()->document().layers;
  EXPECT_TRUE(layers[0]->isStroke());
  EXPECT_EQ(layers[1]->text()->text, QStringLiteral("Kept"));
  EXPECT_TRUE(layers[2]->isStroke()) << "the open paint editor's stroke is a layer of the main editor";
  EXPECT_EQ(page->editor()->historyLength(), 4);
  ASSERT_TRUE(draftHasSteps(key, 4)) << "the restored edit writes the next draft";

  // Done answers the JPEG and removes the draft.
  click(page->editor(), "image-editor-done");
  ASSERT_TRUE(waitUntil([&] { return answered_; }));
  ASSERT_TRUE(answer_);
  const QImage out = QImage::fromData(*answer_, "jpeg");
  EXPECT_EQ(out.size(), QSize(900, 600));
  ASSERT_TRUE(waitUntil([&] { return !storedDraft(key); }));
}

// In a narrow window the filter strip is wider than its room: it scrolls
// without a bar, as everything inside the editor's view does.
TEST_F(PhotoEditorTest, TheFilterStripScrollsWithoutABarInANarrowWindow) {
  ScrollBehavior::install(std::make_unique<AppScrollBehavior>());
  root_.resize(520, 800);
  navigator_->resize(root_.size());
  PhotoEditorPage* page = open(std::nullopt);
  ASSERT_TRUE(page);
  click(page->editor(), "open-filter-editor-btn");
  auto* strip = page->editor()->findChild<FilterBar*>();
  ASSERT_TRUE(strip);
  ASSERT_TRUE(waitUntil([&] { return strip->isVisible(); }));
  auto* area = strip->findChild<QScrollArea*>();
  ASSERT_TRUE(area);
  QCoreApplication::processEvents();
  EXPECT_GT(area->widget()->width(), area->viewport()->width()) << "the strip does not overflow here";
  EXPECT_EQ(area->horizontalScrollBarPolicy(), Qt::ScrollBarAlwaysOff);
  EXPECT_FALSE(area->horizontalScrollBar()->isVisible());
  ScrollBehavior::install({});
}

// A damaged stroke object, or one far outside the picture, in "paint": the
// history comes back, the strokes do not.
TEST_F(PhotoEditorTest, ADamagedOrFarAwayPaintStrokeIsDroppedAndTheHistoryKept) {
  testing::ScratchFolder folder;
  EditorDocument first;
  first.picture = QImage(900, 600, QImage::Format_RGB32);
  EditHistory history(first);
  history.push(history.current().withLayers({stroke({10, 10}, {200, 200})}));
  Json damaged = layerToMap(*stroke({300, 300}, {500, 300}));
  damaged.erase("points");
  EditorLayer far = *stroke({300, 300}, {500, 300});
  far.position = {5e5, 5e5};
  const std::vector<std::pair<const char*, Json>> cases = {
      {"damaged", Json::array({layerToMap(*stroke({100, 500}, {200, 500})), damaged})},
      {"far", Json::array({layerToMap(far), layerToMap(*stroke({100, 500}, {200, 500}))})},
  };
  for (const auto& [name, paint] : cases) {
    SCOPED_TRACE(name);
    const QString key = folder.file(QString::fromLatin1(name) + QStringLiteral(".jpg"));
    Json draft = Json::object();
    draft["history"] = historyToMap(history);
    draft["paint"] = paint;
    MediaDrafts::instance().save(QStringLiteral("photo_edit"), key, draft);
    PhotoEditorPage* page = open(key);
    ASSERT_TRUE(waitUntil([&] { return page->editor()->historyLength() >= 2; })) << "the history is put back";
    for (int i = 0; i < 20; ++i) QCoreApplication::processEvents();
    const size_t expected = std::string_view(name) == "far" ? 2 : 1;
    EXPECT_EQ(page->editor()->document().layers.size(), expected);
    click(page->editor(), "image-editor-close");
    ASSERT_TRUE(waitUntil([&] { return answered_; }));
  }
}

// A draft cut off half way, or one that reads but holds no edit this
// version can put back (another shape, a history whose steps are text, a
// newer version's history): Edit photo opens on the photo alone, says where
// the draft was kept aside, and its own next draft leaves the copy as it was.
TEST_F(PhotoEditorTest, ADraftItCannotUseIsKeptAsideAndToldBeforeTheNextIsStored) {
  testing::ScratchFolder folder;
  const std::string whole = draftOfStrokes(2).dump();
  std::vector<std::pair<std::string, QByteArray>> drafts = testing::unusableDrafts(draftOfStrokes(2));
  drafts.emplace_back("cut off half way", QByteArray::fromStdString(whole.substr(0, whole.size() / 2)));
  for (const auto& [name, bytes] : drafts) {
    SCOPED_TRACE(name);
    const QString key = folder.file(QString::fromStdString(name) + QStringLiteral(".jpg"));
    const QString file = testing::placeDraft(QStringLiteral("photo_edit"), key, bytes);
    PhotoEditorPage* page = open(key);
    ASSERT_NE(page, nullptr);
    ASSERT_TRUE(waitUntil([&] { return testing::keptCopiesOf(file).size() == 1; }));
    const QString copy = testing::keptCopiesOf(file).front();
    EXPECT_TRUE(waitUntil([&] {
      return kelvo::testing::lastBanner().value_or(QString()).contains(testing::keptAsideNotice(copy));
    })) << kelvo::testing::lastBanner().value_or(QString()).toStdString();
    EXPECT_EQ(page->editor()->historyLength(), 1);
    ASSERT_TRUE(draftHasSteps(key, 1)) << "the new edit writes its own draft";
    EXPECT_EQ(testing::bytesOf(copy), bytes);
    click(page->editor(), "image-editor-close");
    ASSERT_TRUE(waitUntil([&] { return answered_; }));
  }
}

// The photo editor and the filter page reopened at one start on one photo,
// each with a damaged draft: both copies are told, in the banner together.
TEST_F(PhotoEditorTest, TwoDamagedDraftsFoundAtOneStartAreEachTold) {
  testing::ScratchFolder folder;
  const QString key = folder.file(QStringLiteral("both.jpg"));
  const QString edit = testing::placeDraft(QStringLiteral("photo_edit"), key, R"({"history": {"steps": [)");
  const QString filter = testing::placeDraft(QStringLiteral("filter"), key, R"({"filter":17})");
  PhotoEditorPage* page = open(key);
  ASSERT_NE(page, nullptr);
  bool picked = false;
  QCoro::Task<void> picking = [](QWidget* context, QString path, bool* done) -> QCoro::Task<void> {
    auto choosing = pickFilter(context, path, false);
    co_await std::move(choosing);
    *done = true;
  }(navigator_->current()->content(), key, &picked);
  ASSERT_TRUE(waitUntil([&] {
    return testing::keptCopiesOf(edit).size() == 1 && testing::keptCopiesOf(filter).size() == 1;
  }));
  const QString text = testing::keptAsideNotice(testing::keptCopiesOf(edit).front()) + QLatin1Char(' ') +
                       testing::keptAsideNotice(testing::keptCopiesOf(filter).front());
  EXPECT_TRUE(waitUntil([&] { return kelvo::testing::lastBanner() == text; }))
      << kelvo::testing::lastBanner().value_or(QString()).toStdString();
  navigator_->pop();
  ASSERT_TRUE(waitUntil([&] { return picked; }));
  click(page->editor(), "image-editor-close");
  ASSERT_TRUE(waitUntil([&] { return answered_; }));
}

// A rename that meets a damaged draft keeps it aside with no screen open:
// the next screen that tells notices tells it, once.
TEST_F(PhotoEditorTest, ADraftKeptAsideByARenameIsToldByTheNextScreen) {
  testing::ScratchFolder folder;
  const QString from = folder.file(QStringLiteral("before.jpg")), to = folder.file(QStringLiteral("after.jpg"));
  (void)MediaDrafts::instance().takeKeptAside();  // no earlier test's
  const QString file = testing::placeDraft(QStringLiteral("filter"), from, "[1,");
  run(MediaDrafts::instance().moveAll(from, to));
  ASSERT_EQ(testing::keptCopiesOf(file).size(), 1);
  const QString notice = testing::keptAsideNotice(testing::keptCopiesOf(file).front());
  EXPECT_FALSE(NotificationBar::currentText());

  PhotoEditorPage* page = open(to);
  ASSERT_NE(page, nullptr);
  ASSERT_TRUE(waitUntil([&] { return kelvo::testing::lastBanner() == notice; }))
      << kelvo::testing::lastBanner().value_or(QString()).toStdString();
  click(NotificationBar::currentBanner(), "Dismiss");
  click(page->editor(), "image-editor-close");
  ASSERT_TRUE(waitUntil([&] { return answered_; }));
  page = open(to);
  for (int i = 0; i < 20; ++i) QCoreApplication::processEvents();
  EXPECT_FALSE(NotificationBar::currentText()) << "told once";
  click(page->editor(), "image-editor-close");
  ASSERT_TRUE(waitUntil([&] { return answered_; }));
}

// A draft pass under way when the page closes still hands its edit to the
// store: the change made just before leaving is in the draft.
TEST_F(PhotoEditorTest, ADraftPassStartedBeforeLeavingIsFinished) {
  testing::ScratchFolder folder;
  const QString key = folder.file(QStringLiteral("IMG_6.jpg"));
  PhotoEditorPage* page = open(key);
  ASSERT_TRUE(draftHasSteps(key, 1));
  ASSERT_TRUE(waitUntil([&] { return !page->isSavingDraft(); }, std::chrono::seconds(30)));
  QThreadPool* pool = &ImageEditorView::workers();
  testing::PoolLatch gate(pool);
  page->editor()->addLayer(stroke({0, 0}, {10, 10}));
  const bool waiting = waitUntil([&] { return page->isSavingDraft(); }, std::chrono::seconds(30));
  navigator_->pop();
  const bool answered = waitUntil([&] { return answered_; });
  const bool gone = waitUntil([&] {
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    return root_.findChildren<PhotoEditorPage*>().isEmpty();
  });
  gate.release();
  ASSERT_TRUE(waiting);
  ASSERT_TRUE(answered && gone);
  EXPECT_TRUE(draftHasSteps(key, 2)) << "the last change is kept";
  pool->waitForDone();
}

// Done stores the result through the caller before the draft goes; when
// that fails the editor stays, with its draft, and Done can be tried again.
TEST_F(PhotoEditorTest, DoneKeepsTheResultBeforeTheDraftGoesAndCanBeTriedAgain) {
  testing::ScratchFolder folder;
  KeepProbe probe{folder.file(QStringLiteral("IMG_7.jpg"))};
  PhotoEditorPage* page = open(probe.key, cameraEditorConfigs(),
                               [&probe](QByteArray bytes) { return keepInto(&probe, std::move(bytes)); });
  ImageEditorView* view = page->editor();
  view->addLayer(stroke({10, 10}, {300, 300}));
  ASSERT_TRUE(draftHasSteps(probe.key, 2));

  click(view, "image-editor-done");
  ASSERT_TRUE(waitUntil([&] { return probe.attempts == 1 && !page->isKeeping(); }, std::chrono::seconds(30)));
  for (int i = 0; i < 20; ++i) QCoreApplication::processEvents();
  EXPECT_FALSE(answered_) << "the editor stays open";
  EXPECT_TRUE(probe.draftWhileKeeping);
  ASSERT_TRUE(storedDraft(probe.key)) << "the failed Done keeps the draft";
  EXPECT_TRUE(view->isEnabled());
  EXPECT_EQ(kelvo::testing::lastBanner().value_or(QString()).toStdString(),
            "Could not keep the edited photo: No space left on the disk.")
      << "the editor says why";
  // Editing goes on and is drafted again.
  view->addLayer(stroke({20, 400}, {300, 400}));
  ASSERT_TRUE(draftHasSteps(probe.key, 3));

  probe.fail = false;
  click(view, "image-editor-done");
  ASSERT_TRUE(waitUntil([&] { return answered_; }, std::chrono::seconds(30)));
  EXPECT_TRUE(probe.draftWhileKeeping) << "the draft goes only after the result is kept";
  ASSERT_TRUE(probe.kept && answer_);
  EXPECT_EQ(*answer_, *probe.kept);
  EXPECT_FALSE(storedDraft(probe.key));
}

// Done on a nearly full disk, with the roll's own keep: the cut copy goes,
// the editor says that the disk is full, and that stays until read, also
// when the draft's failure on the same disk is told meanwhile.
TEST_F(PhotoEditorTest, DoneOnANearlyFullDiskLeavesNothingAndItsMessageStaysUntilRead) {
  testing::ScratchFolder folder;
  const QString results = AppFolders::temporary() + QStringLiteral("/camera");
  const QString told = QStringLiteral("Could not keep the edited photo: ") + QString::fromLatin1(kDiskFullSentence);
  const QString draftTold = QStringLiteral("The edit cannot be kept for later: the disk is full.");
  // A photo of noise, whose edited copy is far larger than the room left.
  QImage noise(1600, 1200, QImage::Format_RGB32);
  std::uint32_t seed = 7;
  for (int y = 0; y < noise.height(); ++y)
    for (int x = 0; x < noise.width(); ++x) noise.setPixel(x, y, (seed = seed * 1664525u + 1013904223u) >> 8);
  QByteArray photo;
  QBuffer buffer(&photo);
  ASSERT_TRUE(buffer.open(QIODevice::WriteOnly) && QImageWriter(&buffer, "jpeg").write(noise));
  const PhotoEditHooks::Keep keep = [](QByteArray bytes) -> QCoro::Task<void> {
    auto keeping = keepPhoto(std::move(bytes));
    co_await std::move(keeping);
  };
  MediaDrafts& drafts = MediaDrafts::instance();
  for (const qint64 free : {4 * 1024, 24 * 1024}) {
    SCOPED_TRACE(QStringLiteral("%1 KB free").arg(free / 1024).toStdString());
    const QString key = folder.file(QStringLiteral("IMG_%1.jpg").arg(free));
    PhotoEditorPage* page = open(key, cameraEditorConfigs(), keep, photo);
    ImageEditorView* view = page->editor();
    view->addLayer(stroke({10, 10}, {300, 300}));
    ASSERT_TRUE(draftHasSteps(key, 2));
    {
      QDir().mkpath(results);
      testing::SmallDisk disk(results, free);
      if (!disk.mounted()) GTEST_SKIP() << "no small disk can be mounted here";
      click(view, "image-editor-done");
      ASSERT_TRUE(waitUntil([&] { return NotificationBar::currentText() == told; }, std::chrono::seconds(30)))
          << NotificationBar::currentText().value_or(QString()).toStdString();
      EXPECT_EQ(QDir(results).entryList(QDir::Files), QStringList()) << "the cut copy stayed";
      // The draft's next write meets the full disk too, and says so.
      drafts.setTextWriterForTesting([](const QString& path, const QByteArray&) {
        throw WriteFailure(("cannot write " + path + ": No space left on device").toStdString(), true);
      });
      view->addLayer(stroke({20, 400}, {300, 400}));
      EXPECT_TRUE(waitUntil([&] { return NotificationBar::currentText() == draftTold; }))
          << NotificationBar::currentText().value_or(QString()).toStdString();
      EXPECT_TRUE(waitUntil([&] { return NotificationBar::currentText() == told; }, std::chrono::seconds(15)))
          << "the editor's message did not come back: " << NotificationBar::currentText().value_or(QString()).toStdString();
      drafts.setTextWriterForTesting(nullptr);
      // Read: the user dismisses it, and it goes.
      QAbstractButton* dismiss = nullptr;
      if (QWidget* banner = NotificationBar::currentBanner())
        for (QAbstractButton* button : banner->findChildren<QAbstractButton*>())
          if (button->text() == QStringLiteral("Dismiss")) dismiss = button;
      ASSERT_NE(dismiss, nullptr);
      QTest::mouseClick(dismiss, Qt::LeftButton);
      EXPECT_TRUE(waitUntil([] { return !NotificationBar::currentText(); }));
    }
    EXPECT_FALSE(answered_) << "the editor stays open";
    EXPECT_TRUE(storedDraft(key)) << "the draft stays";
    navigator_->pop();
    ASSERT_TRUE(waitUntil([&] { return answered_; }));
  }
}

TEST_F(PhotoEditorTest, ADamagedDraftRestoresWhatItCanAndKeepsTheFaces) {
  testing::ScratchFolder folder;
  const QString key = folder.file(QStringLiteral("IMG_2.jpg"));
  Json draft = draftOfStrokes(1);
  draft["paint"] = Json::array({42, layerToMap(*stroke({300, 300}, {500, 300})), "x"});
  draft["faces"] = Json{{"filters", Json::array({"hat"})}};
  MediaDrafts::instance().save(QStringLiteral("photo_edit"), key, draft);

  PhotoEditorPage* page = open(key);
  ASSERT_TRUE(waitUntil([&] { return page->editor()->document().layers.size() == 2; }))
      << "the non-object paint elements are skipped, the other kept";
  ASSERT_TRUE(page->faces());
  ASSERT_TRUE(waitUntil([&] {
    const auto stored = storedDraft(key);
    return stored && (*stored)["history"]["steps"].size() == 3 && (*stored)["faces"] == draft["faces"];
  })) << "the held look goes into the next draft";
  click(page->editor(), "image-editor-close");
  ASSERT_TRUE(waitUntil([&] { return answered_; }));

  // No history object: nothing to restore, the faces still held.
  Json noHistory = Json::object();
  noHistory["history"] = "not a map";
  noHistory["faces"] = draft["faces"];
  MediaDrafts::instance().save(QStringLiteral("photo_edit"), key, noHistory);
  page = open(key);
  QCoreApplication::processEvents();
  EXPECT_EQ(page->editor()->historyLength(), 1);
  EXPECT_TRUE(page->faces());
}

TEST_F(PhotoEditorTest, TenQuickEditsDuringAWriteCauseOneMoreWrite) {
  testing::ScratchFolder folder;
  const QString key = folder.file(QStringLiteral("IMG_3.jpg"));
  PhotoEditorPage* page = openSettled(key);
  ASSERT_TRUE(page);
  int passes = 0;
  QObject::connect(page, &PhotoEditorPage::draftKept, [&] { ++passes; });
  // Every editor worker held, the first write waits in its export.
  QThreadPool* pool = &ImageEditorView::workers();
  testing::PoolLatch gate(pool);
  ImageEditorView* view = page->editor();
  view->addLayer(stroke({0, 0}, {10, 10}));
  const bool waiting = waitUntil([&] { return page->isSavingDraft(); }, std::chrono::seconds(30));
  for (int i = 0; i < 10; ++i) {
    view->addLayer(stroke({double(i), 50}, {100, 50}));
    QCoreApplication::processEvents();
  }
  // The last edits' notes reach the page while the first write still waits.
  for (int i = 0; i < 20; ++i) QCoreApplication::processEvents();
  gate.release();
  ASSERT_TRUE(waiting);
  ASSERT_TRUE(draftHasSteps(key, 12));
  ASSERT_TRUE(waitUntil([&] { return !page->isSavingDraft(); }, std::chrono::seconds(30)));
  pool->waitForDone();
  for (int i = 0; i < 20; ++i) QCoreApplication::processEvents();
  EXPECT_EQ(passes, 2);
}

TEST_F(PhotoEditorTest, AChangeWhileAPointerIsHeldIsWrittenOnlyAfterItsRelease) {
  testing::ScratchFolder folder;
  const QString key = folder.file(QStringLiteral("IMG_5.jpg"));
  PhotoEditorPage* page = open(key);
  ASSERT_TRUE(draftHasSteps(key, 1));
  ImageEditorView* view = page->editor();
  EditorCanvas* canvas = view->canvas();
  // Through the window, as a real pointer comes: held on the black margin.
  QWindow* window = root_.windowHandle();
  const QPoint margin = canvas->mapTo(&root_, QPoint(5, 5));
  QTest::mousePress(window, Qt::LeftButton, {}, margin);
  view->addLayer(stroke({0, 0}, {10, 10}));
  for (int i = 0; i < 30; ++i) QCoreApplication::processEvents();
  EXPECT_EQ((*storedDraft(key))["history"]["steps"].size(), 1u) << "nothing is written while the pointer is down";
  QTest::mouseRelease(window, Qt::LeftButton, {}, margin);
  EXPECT_TRUE(draftHasSteps(key, 2));
}

TEST_F(PhotoEditorTest, ADraftWriteThatEndsWithDoneLeavesNoDraft) {
  testing::ScratchFolder folder;
  const QString key = folder.file(QStringLiteral("IMG_6.jpg"));
  PhotoEditorPage* page = openSettled(key);
  ASSERT_TRUE(page);
  // One worker, held: Done's export and then the draft's history wait in
  // line, and end one after the other.
  QThreadPool* pool = &ImageEditorView::workers();
  const int workers = pool->maxThreadCount();
  pool->waitForDone();
  pool->setMaxThreadCount(1);
  testing::PoolLatch gate(pool);
  ImageEditorView* view = page->editor();
  click(view, "image-editor-done");
  view->addLayer(stroke({0, 0}, {10, 10}));
  const bool writing = waitUntil([&] { return page->isSavingDraft(); }, std::chrono::seconds(30));
  gate.release();
  ASSERT_TRUE(writing);
  ASSERT_TRUE(waitUntil([&] { return answered_; }));
  EXPECT_TRUE(answer_);
  pool->waitForDone();
  pool->setMaxThreadCount(workers);
  for (int i = 0; i < 20; ++i) QCoreApplication::processEvents();
  EXPECT_FALSE(storedDraft(key)) << "Done's clearing stays final";
}

TEST_F(PhotoEditorTest, LeavingBeforeTheDraftIsPutBackKeepsItWhole) {
  testing::ScratchFolder folder;
  const QString key = folder.file(QStringLiteral("IMG_7.jpg"));
  const Json draft = draftOfStrokes(3);
  MediaDrafts::instance().save(QStringLiteral("photo_edit"), key, draft);
  ASSERT_TRUE(draftHasSteps(key, 4));
  // Every editor worker held: the photo is not decoded, so the draft cannot
  // be put back yet, and the user leaves.
  QThreadPool* pool = &ImageEditorView::workers();
  testing::PoolLatch gate(pool);
  answered_ = false;
  QWidget* context = navigator_->current()->content();
  opening_ = std::make_unique<QCoro::Task<void>>(wait(editPhoto(context, photoJpeg(), cameraEditorConfigs(), key)));
  PhotoEditorPage* page = nullptr;
  const bool shown = waitUntil([&] {
    page = root_.findChild<PhotoEditorPage*>();
    return page && page->editor();
  }, std::chrono::seconds(30));
  for (int i = 0; i < 30; ++i) QCoreApplication::processEvents();
  const bool writing = shown && page->isSavingDraft();
  navigator_->pop();
  gate.release();
  ASSERT_TRUE(shown);
  EXPECT_FALSE(writing) << "a write began before the stored draft was back";
  ASSERT_TRUE(waitUntil([&] { return answered_; }));
  pool->waitForDone();
  for (int i = 0; i < 20; ++i) QCoreApplication::processEvents();
  const std::optional<Json> kept = storedDraft(key);
  ASSERT_TRUE(kept);
  EXPECT_EQ((*kept)["history"]["steps"].size(), 4u);
}

TEST_F(PhotoEditorTest, TheMediaEditorsCallShowsThreeToolsAndLeavesNoDraft) {
  // The media editor's call edits bytes of no file, so nothing of it is
  // kept: no draft is written under a source of no name (drafts of other
  // editors, still being written, are let through).
  const QString nameless = QString::fromLatin1(QCryptographicHash::hash(QByteArray(), QCryptographicHash::Sha1).toHex().left(20));
  auto writes = std::make_shared<std::atomic<int>>(0);
  MediaDrafts::instance().setTextWriterForTesting([writes, nameless](const QString& path, const QByteArray& text) {
    if (QFileInfo(path).fileName().contains(nameless)) ++*writes;
    writeFileAtomic(path, text);
  });
  struct Restore {
    ~Restore() { MediaDrafts::instance().setTextWriterForTesting(nullptr); }
  } restore;
  PhotoEditorPage* page = open(std::nullopt, nullptr);
  ImageEditorView* view = page->editor();
  for (const char* key : {"open-text-editor-btn", "open-crop-rotate-editor-btn", "open-paint-editor-btn"})
    EXPECT_NE(view->findChild<QWidget*>(QString::fromLatin1(key)), nullptr) << key;
  EXPECT_EQ(view->findChild<QWidget*>(QStringLiteral("open-tune-editor-btn")), nullptr);
  // A sub-editor closing does not pop the page.
  click(view, "open-crop-rotate-editor-btn");
  click(view, "image-editor-close");
  QCoreApplication::processEvents();
  EXPECT_FALSE(answered_);
  view->addLayer(stroke({1, 1}, {50, 50}));
  click(view, "image-editor-done");
  ASSERT_TRUE(waitUntil([&] { return answered_; }));
  ASSERT_TRUE(answer_);
  EXPECT_FALSE(QImage::fromData(*answer_, "jpeg").isNull());
  // A draft handed to the store under a source of no name is answered by
  // a read of that key, waiting or being written; a read that waits for
  // the key's queue comes after its write (or its clearing by Done) is over.
  const std::optional<Json> kept =
      run(MediaDrafts::instance().load(QString::fromLatin1(MediaDrafts::kPhotoEdit), QString()));
  EXPECT_FALSE(kept) << "the media editor's call kept a draft";
  EXPECT_EQ(writes->load(), 0) << "the media editor's call wrote a draft";
}

TEST(PhotoEditorRules, TheHighlighterBreaksItsPathAndSoftensItsPaint) {
  StrokeLayer line;
  line.points = {QPointF(0, 0), QPointF(10, 0), std::nullopt, QPointF(0, 20), QPointF(10, 20)};
  StrokeStyle style{QColor(255, 0, 0), 8, Qt::RoundCap, Qt::MiterJoin};
  const QPainterPath path = highlighterPath(line, style, 2);
  EXPECT_EQ(path.toSubpathPolygons().size(), 2);
  EXPECT_EQ(path.boundingRect(), QRectF(0, 0, 20, 40));
  EXPECT_NEAR(style.colour.alphaF(), 0.4, 0.01);
  EXPECT_EQ(style.colour.red(), 255);
  EXPECT_EQ(style.cap, Qt::FlatCap);
  EXPECT_EQ(style.join, Qt::RoundJoin);
  const auto highlighter = std::find_if(photoEditorConfigs()->paintModes.begin(), photoEditorConfigs()->paintModes.end(),
                                        [](const PaintModeSetting& s) { return s.mode == PaintMode::highlighter; });
  ASSERT_NE(highlighter, photoEditorConfigs()->paintModes.end());
  EXPECT_TRUE(highlighter->pathBuilder);
}

TEST(PhotoEditorRules, TextLayersMapToAndFromTheTextSheet) {
  EXPECT_FALSE(textChoiceOf(std::nullopt));
  const TextLayer boxed{QStringLiteral("a"), Qt::AlignHCenter, Qt::black, Qt::yellow, TextBackgroundMode::backgroundAndColour, 1.5};
  const auto fromBoxed = textChoiceOf(boxed);
  ASSERT_TRUE(fromBoxed);
  EXPECT_TRUE(fromBoxed->boxed());
  EXPECT_EQ(fromBoxed->colour(), QColor(Qt::yellow).rgba());
  EXPECT_DOUBLE_EQ(fromBoxed->size(), 1.5);
  // A fully transparent box opens unboxed with the letters' colour.
  const TextLayer clearBox{QStringLiteral("b"), Qt::AlignHCenter, Qt::green, Qt::transparent, TextBackgroundMode::backgroundAndColour, 1};
  EXPECT_FALSE(textChoiceOf(clearBox)->boxed());
  EXPECT_EQ(textChoiceOf(clearBox)->colour(), QColor(Qt::green).rgba());

  const TextLayer onYellow = textLayerOf(TextChoice(QStringLiteral("c"), QColor(Qt::yellow).rgba(), true, 2));
  EXPECT_EQ(onYellow.textColour, QColor(Qt::black)) << "black letters on a light box";
  EXPECT_EQ(onYellow.backgroundColour, QColor(Qt::yellow));
  EXPECT_EQ(onYellow.backgroundMode, TextBackgroundMode::backgroundAndColour);
  EXPECT_DOUBLE_EQ(onYellow.fontScale, 2);
  const TextLayer plain = textLayerOf(TextChoice(QStringLiteral("d"), QColor(Qt::red).rgba(), false, 1));
  EXPECT_EQ(plain.textColour, QColor(Qt::red));
  EXPECT_EQ(plain.backgroundColour.alpha(), 0);
  EXPECT_EQ(plain.backgroundMode, TextBackgroundMode::colourOnly);
  EXPECT_EQ(plain.alignment, Qt::AlignHCenter);
}

TEST(PhotoEditorRules, TheFacesToolShowsOnlyWithAnOpenHookThatIsEnabled) {
  const PhotoEditorFaces::Open anOpen = [](QWidget*, QByteArray, std::optional<Json>)
      -> QCoro::Task<std::optional<std::pair<QByteArray, std::optional<Json>>>> { co_return std::nullopt; };
  struct Case {
    bool open;
    std::optional<bool> enabled;
    bool shown;
  };
  for (const Case& c : {Case{false, std::nullopt, false}, Case{false, true, false}, Case{true, std::nullopt, true},
                        Case{true, true, true}, Case{true, false, false}}) {
    PhotoEditorFaces::open = c.open ? anOpen : PhotoEditorFaces::Open{};
    PhotoEditorFaces::enabled = c.enabled ? std::function<bool()>([v = *c.enabled] { return v; }) : std::function<bool()>{};
    EXPECT_EQ(PhotoEditorFaces::shown(), c.shown) << c.open << " " << c.enabled.value_or(-1);
  }
  PhotoEditorFaces::open = {};
  PhotoEditorFaces::enabled = {};
}

TEST_F(PhotoEditorTest, WithTheFacesToolShownItsBarReplacesTheViewsAndItsLookIsDrawnAtOpening) {
  testing::ScratchFolder folder;
  const QString key = folder.file(QStringLiteral("IMG_4.jpg"));
  const QByteArray faced = photoJpeg({900, 600}).append(char(0));  // other bytes of a readable photo
  auto asked = std::make_shared<int>(0);
  PhotoEditorFaces::open = [faced, asked](QWidget*, QByteArray, std::optional<Json>)
      -> QCoro::Task<std::optional<std::pair<QByteArray, std::optional<Json>>>> {
    ++*asked;
    co_return std::make_pair(faced, std::optional<Json>(Json{{"filters", Json::array({"crown"})}}));
  };
  PhotoEditorFaces::apply = [faced](QByteArray, Json) -> QCoro::Task<QByteArray> { co_return faced; };
  PhotoEditorPage* page = open(key);
  ImageEditorView* view = page->editor();
  ASSERT_NE(view->findChild<QWidget*>(QStringLiteral("open-faces-btn")), nullptr);
  EXPECT_NE(view->findChild<QWidget*>(QStringLiteral("image-editor-bottom-bar")), nullptr);
  click(view, "open-faces-btn");
  ASSERT_TRUE(waitUntil([&] {
    const auto draft = storedDraft(key);
    return draft && draft->contains("faces");
  }));
  EXPECT_EQ(*asked, 1);
  click(view, "image-editor-close");
  ASSERT_TRUE(waitUntil([&] { return answered_; }));
}

}  // namespace
}  // namespace kelvo
