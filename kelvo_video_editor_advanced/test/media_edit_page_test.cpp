// The media editor page offscreen: its start-up with and without a draft,
// a file given when it opens, its bars, and leaving with unsaved work.
#include "ui/media_edit_page.h"

#include "fake_video_player.h"
#include "ink_contrast.h"
#include "kit_window.h"
#include "picture_colours.h"
#include "media_fixture.h"

#include "messages/notification_bar.h"
#include "services/media_drafts.h"
#include "stored_drafts.h"
#include "ui/media_edit_bars.h"
#include "ui/media_edit_playback_driver.h"
#include "ui/media_edit_preview.h"
#include "ui/media_edit_timeline.h"
#include "messages/notification_bar.h"

#include "navigation/actions.h"
#include "navigator.h"
#include "ui/media_edit_adding_flow.h"
#include "banner_log.h"
#include "named_pipe.h"

#include "engine_binding.h"
#include "kelvo/file_dialogs/file_dialogs_service.h"

#include <QApplication>
#include <QCheckBox>
#include <QFile>
#include <QLabel>
#include <QMouseEvent>
#include <QPushButton>
#include <QStackedWidget>
#include <QTest>

#include <gtest/gtest.h>

namespace kelvo {
namespace {

using namespace kelvo::testing;

class MediaEditPageTest : public MediaTest {
 protected:
  ~MediaEditPageTest() override { run(MediaDrafts::instance().clear(QStringLiteral("media_editor"), QStringLiteral("project"))); }

  MediaEditPage* open(std::optional<QString> path = std::nullopt) {
    opening = openMediaEditor(window.page(), std::move(path));
    MediaEditPage* page = nullptr;
    EXPECT_TRUE(waitUntil([&] {
      page = qobject_cast<MediaEditPage*>(window.top());
      return page != nullptr && page->draftRead();
    }));
    return page;
  }
  static BarAction* action(const MediaEditPage* page, const QString& label) {
    for (BarAction* found : page->findChildren<BarAction*>())
      if (found->label() == label) return found;
    return nullptr;
  }
  // The page in crop mode over a 16:9 video; nothing when it could not get there.
  MediaEditPage* openCropping() {
    MediaEditPage* page = open();
    if (page == nullptr) return nullptr;
    videos.aspect = 16.0 / 9;
    run(addPath(page, makeClip(QStringLiteral("clip.mp4"), {.seconds = 1, .sound = false}), QStringLiteral("clip.mp4")));
    if (!waitUntil([&] { return page->preview()->showing() == QStringLiteral("player"); })) return nullptr;
    QTest::mouseClick(page->bottomBar()->button(QStringLiteral("Crop")), Qt::LeftButton);
    EXPECT_TRUE(page->cropping());
    return page->cropping() ? page : nullptr;
  }
  static std::optional<Json> stored() {
    return run(MediaDrafts::instance().load(QStringLiteral("media_editor"), QStringLiteral("project")));
  }

  FakeVideoService videos;  // outlives the window's players
  KitWindow window{{}, QSize(800, 900)};
  std::optional<QCoro::Task<void>> opening;
};

TEST_F(MediaEditPageTest, AnEmptyStartOffersTheBarAndNoTimeline) {
  MediaEditPage* page = open();
  ASSERT_NE(page, nullptr);
  EXPECT_TRUE(page->project().isEmpty());
  EXPECT_FALSE(page->unsaved());
  EXPECT_EQ(page->emptyText()->text(), QStringLiteral("Add a video or a sound to start"));
  EXPECT_TRUE(page->emptyText()->isVisible());
  EXPECT_FALSE(page->bottomBar()->button(QStringLiteral("Trim"))->active());
  EXPECT_TRUE(run(page->mayClose())) << "nothing unsaved: it may close";
  EXPECT_EQ(action(page, QStringLiteral("New project")), nullptr) << "only for a project that holds something";
  EXPECT_NE(action(page, QStringLiteral("Save")), nullptr);
}

TEST_F(MediaEditPageTest, AGivenFileIsAddedAfterTheDraftAndItsDraftIsKept) {
  const QString clip = makeClip(QStringLiteral("beach.mp4"), {.seconds = 2});
  MediaEditPage* page = open(clip);
  ASSERT_NE(page, nullptr);
  ASSERT_TRUE(waitUntil([&] { return page->project().video != nullptr; }));
  EXPECT_EQ(page->project().video->name, QStringLiteral("beach.mp4"));
  EXPECT_EQ(page->project().audio.size(), 1u);
  EXPECT_TRUE(page->unsaved());
  EXPECT_TRUE(page->timeline()->isVisible());
  ASSERT_TRUE(waitUntil([&] { return page->playback()->videoPlayer() != nullptr; }));
  ASSERT_TRUE(waitUntil([] { return stored().has_value(); }));
  EXPECT_EQ(*stored(), page->project().toJson());

  QTest::mouseClick(page->bottomBar()->button(QStringLiteral("Trim")), Qt::LeftButton);
  ASSERT_EQ(page->project().cuts.size(), 1u);
  EXPECT_EQ(page->selection().cut, 0);
  EXPECT_TRUE(waitUntil([&] { return stored() && (*stored())["cuts"].size() == 1; }));

  // New project: asked, then empty with the id counter kept and the draft cleared.
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);  // the bar before it
  BarAction* fresh = action(page, QStringLiteral("New project"));
  ASSERT_NE(fresh, nullptr);
  const int ids = page->project().ids;
  auto starting = page->newProject();
  QPushButton* ok = nullptr;
  ASSERT_TRUE(waitUntil([&] { return (ok = shownButton(QStringLiteral("OK"))) != nullptr; }));
  QTest::mouseClick(ok, Qt::LeftButton);
  run(std::move(starting));
  EXPECT_TRUE(page->project().isEmpty());
  EXPECT_EQ(page->project().ids, ids);
  EXPECT_FALSE(page->unsaved());
  EXPECT_TRUE(waitUntil([] { return !stored().has_value(); }));
}

TEST_F(MediaEditPageTest, AStoredDraftComesBackAndLeavingAsks) {
  const QString clip = makeClip(QStringLiteral("clip.mp4"), {.seconds = 1});
  {
    MediaEditPage* first = open(clip);
    ASSERT_TRUE(waitUntil([&] { return first->project().video != nullptr; }));
    ASSERT_TRUE(waitUntil([] { return stored().has_value(); }));
    window.navigator->pop();
    ASSERT_TRUE(waitUntil([&] { return window.top() == window.page(); }));
  }
  MediaEditPage* page = open();
  ASSERT_NE(page, nullptr);
  ASSERT_TRUE(page->project().video);
  EXPECT_EQ(page->project().video->path, clip);
  EXPECT_TRUE(page->unsaved());

  page->setBusy(QStringLiteral("Reading clip.mp4…"));
  EXPECT_FALSE(run(page->mayClose())) << "busy: back does nothing";
  page->setBusy(std::nullopt);

  auto leaving = page->mayClose();
  QPushButton* discard = nullptr;
  ASSERT_TRUE(waitUntil([&] { return (discard = shownButton(QStringLiteral("Discard"))) != nullptr; }));
  QTest::mouseClick(discard, Qt::LeftButton);
  EXPECT_TRUE(run(std::move(leaving)));
  EXPECT_TRUE(waitUntil([] { return !stored().has_value(); })) << "Discard clears the draft";
}

// A stored draft the editor cannot use, of any shape or version, is kept
// aside as it was and told; the project given next is stored in its place.
TEST_F(MediaEditPageTest, ADraftItCannotUseIsKeptAsideToldAndTheNextProjectStored) {
  const QString clip = makeClip(QStringLiteral("clip.mp4"), {.seconds = 1});
  const Json usable = Json{{"video", nullptr}, {"audio", Json::array()}, {"cuts", Json::array()}, {"ids", 0}};
  for (const auto& [name, bytes] : unusableDrafts(usable)) {
    SCOPED_TRACE(name);
    const QString file = placeDraft(QStringLiteral("media_editor"), QStringLiteral("project"), bytes);
    MediaEditPage* page = open(clip);
    ASSERT_NE(page, nullptr);
    ASSERT_TRUE(waitUntil([&] { return keptCopiesOf(file).size() == 1; }));
    const QString copy = keptCopiesOf(file).front();
    EXPECT_TRUE(waitUntil([&] {
      return kelvo::testing::lastBanner().value_or(QString()).contains(keptAsideNotice(copy));
    })) << kelvo::testing::lastBanner().value_or(QString()).toStdString();
    ASSERT_TRUE(waitUntil([&] {
      const std::optional<Json> kept = parseJson(bytesOf(file).toStdString());
      return kept && (*kept)["video"].is_object();
    }));
    EXPECT_EQ(bytesOf(copy), bytes);
    QFile::remove(copy);
    window.navigator->pop();
    ASSERT_TRUE(waitUntil([&] { return window.top() == window.page(); }));
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    run(MediaDrafts::instance().clear(QStringLiteral("media_editor"), QStringLiteral("project")));  // its last writes
  }
}

TEST_F(MediaEditPageTest, AStoredProjectWhoseFilesCannotBeProbedStaysWholeAndStoredAsItWas) {
  const QString clip = makeClip(QStringLiteral("clip.mp4"), {.seconds = 1});
  const QString tone = makeTone(QStringLiteral("tone.mp3"), 1, 440);
  {
    MediaEditPage* first = open(clip);
    ASSERT_TRUE(waitUntil([&] { return first->project().video != nullptr; }));
    auto adding = addPath(first, tone, QStringLiteral("tone.mp3"));
    run(std::move(adding));
    ASSERT_EQ(first->project().audio.size(), 2u);
    ASSERT_TRUE(waitUntil([&] { return stored() && *stored() == first->project().toJson(); }));
    window.navigator->pop();
    ASSERT_TRUE(waitUntil([&] { return window.top() == window.page(); }));
  }
  const Json before = *stored();

  // FFprobe that fails, one that never answers, ones that end well with an
  // answer naming no stream, one naming streams without a length that the
  // packets cannot give either (FFmpeg cannot read them), and one naming
  // only a sound in the video: none says the files are not media.
  struct Case {
    const char* what;
    QByteArray program;
    QString why;
    QByteArray ffmpeg;  // a stand-in for FFmpeg too, when given
  };
  const QString empty = QStringLiteral("FFprobe found no stream in it");
  const QByteArray noLength =
      "#!/bin/sh\necho '{\"format\":{\"duration\":\"N/A\"},\"streams\":[{\"codec_type\":\"video\","
      "\"codec_name\":\"mpeg4\"},{\"codec_type\":\"audio\",\"codec_name\":\"aac\"}]}'\n";
  const QByteArray soundOnly =
      "#!/bin/sh\necho '{\"format\":{\"duration\":\"1000\"},\"streams\":[{\"codec_type\":\"audio\","
      "\"codec_name\":\"aac\"}]}'\n";
  for (const Case& probe :
       {Case{"fails", "#!/bin/sh\nexit 1\n", QStringLiteral("FFprobe ended with the code 1"), {}},
        Case{"hangs", "#!/bin/sh\nexec sleep 120\n", QStringLiteral("FFprobe did not answer within 2 seconds"), {}},
        Case{"answers {}", "#!/bin/sh\necho '{}'\n", empty, {}},
        Case{"answers no streams", "#!/bin/sh\necho '{\"format\":{},\"streams\":[]}'\n", empty, {}},
        Case{"names streams without a length", noLength, QStringLiteral("FFprobe gave no length for it"),
             "#!/bin/sh\nexit 1\n"},
        Case{"answers only a sound for the video", soundOnly, QStringLiteral("FFprobe found no video stream in it"), {}}}) {
    SCOPED_TRACE(probe.what);
    FakeFfmpeg ffprobe(probe.program, QStringLiteral("ffprobe"));
    std::optional<FakeFfmpeg> ffmpeg;
    if (!probe.ffmpeg.isEmpty()) ffmpeg.emplace(probe.ffmpeg);
    QuickProbeRunner quick(std::chrono::seconds(2));
    MediaEditPage* page = open();
    ASSERT_NE(page, nullptr);
    ASSERT_TRUE(page->project().video);
    EXPECT_EQ(page->project().video->path, clip);
    ASSERT_EQ(page->project().audio.size(), 2u);
    EXPECT_EQ(page->project().audio[1]->path, tone);
    EXPECT_EQ(page->project().toJson(), before) << "kept as it was stored";
    EXPECT_EQ(kelvo::testing::lastBanner(),
              QStringLiteral("Some tracks could not be read (%1): they stay in the project as they were.").arg(probe.why));
    QTest::qWait(200);  // a write the start-up began would be under way by now
    EXPECT_EQ(stored(), before);
    window.navigator->pop();
    ASSERT_TRUE(waitUntil([&] { return window.top() == window.page(); }));
  }

  // FFprobe is back: the project is whole.
  MediaEditPage* page = open();
  ASSERT_NE(page, nullptr);
  ASSERT_TRUE(page->project().video);
  EXPECT_EQ(page->project().audio.size(), 2u);
  EXPECT_EQ(page->project().toJson(), before);
}

// A file that states no length is read to its end to measure it, which for
// a large one takes long: Back ends the reading, and the page stays as it
// was, with nothing added and nothing to tell.
TEST_F(MediaEditPageTest, BackWhileALongFileIsReadEndsTheReading) {
  const QString head = makeLiveWebm(QStringLiteral("head.webm"), 2);
  const QString sparse = scratch.file(QStringLiteral("sparse.webm"));
  ASSERT_TRUE(QFile::copy(head, sparse));
  ASSERT_TRUE(QFile::resize(sparse, qint64(10) << 30)) << "a 10 GB file whose tail takes no room";
  MediaEditPage* page = open();
  ASSERT_NE(page, nullptr);
  forgetBanners();
  auto adding = addPath(page, sparse, QStringLiteral("sparse.webm"));
  ASSERT_TRUE(waitUntil([&] { return page->busy() && !childPrograms().isEmpty(); }, std::chrono::seconds(30)));
  EXPECT_FALSE(run(window.navigator->maybePop())) << "Back ends the reading, not the page";
  EXPECT_TRUE(waitUntil([&] { return !page->busy() && childPrograms().isEmpty(); }))
      << "still reading: " << childPrograms().join(' ').toStdString();
  run(std::move(adding));
  EXPECT_TRUE(page->project().isEmpty());
  EXPECT_FALSE(lastBanner()) << lastBanner().value_or(QString()).toStdString();
  EXPECT_EQ(window.top(), page);
}

// A recording written live states no length: it is measured, so it opens
// as a video with its sound, and a stored project holding it comes back
// whole, with nothing to tell.
TEST_F(MediaEditPageTest, AFileThatStatesNoLengthIsAddedAndComesBackWhole) {
  const QString live = makeLiveWebm(QStringLiteral("live.webm"), 2);
  {
    MediaEditPage* first = open(live);
    ASSERT_NE(first, nullptr);
    ASSERT_TRUE(waitUntil([&] { return first->project().video != nullptr; }));
    EXPECT_NEAR(first->project().video->length, 2.0, 0.1);
    ASSERT_EQ(first->project().audio.size(), 1u) << "its sound is a track of its own";
    EXPECT_NEAR(first->project().audio[0]->length, 2.0, 0.1);
    QTest::mouseClick(first->bottomBar()->button(QStringLiteral("Trim")), Qt::LeftButton);
    ASSERT_EQ(first->project().cuts.size(), 1u);
    ASSERT_TRUE(waitUntil([&] { return stored() && *stored() == first->project().toJson(); }));
    window.navigator->pop();
    ASSERT_TRUE(waitUntil([&] { return window.top() == window.page(); }));
  }
  const Json before = *stored();
  forgetBanners();
  MediaEditPage* page = open();
  ASSERT_NE(page, nullptr);
  EXPECT_EQ(page->project().toJson(), before);
  EXPECT_FALSE(lastBanner()) << "nothing to tell";
}

TEST_F(MediaEditPageTest, ThePreviewShowsWhatThereIsAndCropModeEditsTheCrop) {
  MediaEditPage* page = open();
  ASSERT_NE(page, nullptr);
  EXPECT_EQ(page->preview()->showing(), QStringLiteral("Nothing loaded"));
  const QString tone = makeTone(QStringLiteral("tone.wav"), 1, 440);
  run(addPath(page, tone, QStringLiteral("tone.wav")));
  EXPECT_EQ(page->preview()->showing(), QStringLiteral("Sound only"));
  // The fallback's icon is painted above its text, not left as a tooltip.
  EXPECT_EQ(page->preview()->fallbackGlyph(), QStringLiteral("graphic_eq"));
  const QImage shot = page->preview()->grab().toImage();
  int lit = 0;
  for (int y = shot.height() / 2 - 52; y < shot.height() / 2 - 14; ++y)
    for (int x = 0; x < shot.width(); ++x) lit += qGray(shot.pixel(x, y)) > 80 ? 1 : 0;
  EXPECT_GT(lit, 40);

  const QString clip = makeClip(QStringLiteral("clip.mp4"), {.seconds = 1, .sound = false});
  videos.aspect = 16.0 / 9;
  run(addPath(page, clip, QStringLiteral("clip.mp4")));  // as long as the sound: nothing to ask
  ASSERT_TRUE(waitUntil([&] { return page->preview()->showing() == QStringLiteral("player"); }));

  QTest::mouseClick(page->bottomBar()->button(QStringLiteral("Crop")), Qt::LeftButton);
  EXPECT_TRUE(page->cropping());
  EXPECT_EQ(page->preview()->height(), 260);
  ASSERT_TRUE(page->preview()->cropOverlay()->isVisible());
  // A drag of the bottom-right grip: the page keeps each proposal for Done.
  CropGrip* grip = page->preview()->cropOverlay()->grips()[3];
  const auto send = [&](QEvent::Type type, QPointF at, Qt::MouseButtons buttons) {
    QMouseEvent event(type, grip->mapFromGlobal(at), at, Qt::LeftButton, buttons, Qt::NoModifier);
    QApplication::sendEvent(grip, &event);
  };
  const QPointF from = grip->mapToGlobal(QPointF(14, 14));
  send(QEvent::MouseButtonPress, from, Qt::LeftButton);
  send(QEvent::MouseMove, from - QPointF(60, 30), Qt::LeftButton);
  send(QEvent::MouseButtonRelease, from - QPointF(60, 30), Qt::NoButton);
  EXPECT_FALSE(page->project().crop) << "nothing is stored before Done";
  QTest::mouseClick(page->preview()->doneButton(), Qt::LeftButton);
  EXPECT_FALSE(page->cropping());
  ASSERT_TRUE(page->project().crop);
  EXPECT_LT(page->project().crop->right, 1);
  EXPECT_LT(page->project().crop->bottom, 1);
  EXPECT_EQ(page->preview()->height(), 190);

  QTest::mouseClick(page->bottomBar()->button(QStringLiteral("Crop")), Qt::LeftButton);
  QTest::mouseClick(page->preview()->resetButton(), Qt::LeftButton);
  EXPECT_FALSE(page->project().crop) << "Reset: the whole picture";
  EXPECT_TRUE(page->cropping());
}

// A crop that starts at the top of the picture, and the picture filling
// the preview's height: the crop's border and its grips show whole, inside
// the preview and above the crop bar, at the window sizes users have.
TEST_F(MediaEditPageTest, TheCropBoxAndItsGripsShowWholeAtCommonWindowSizes) {
  MediaEditPage* page = openCropping();
  ASSERT_NE(page, nullptr);
  MediaEditPreview* preview = page->preview();
  CropOverlay* overlay = preview->cropOverlay();
  QWidget* bar = preview->doneButton()->parentWidget();
  for (const QSize size : {QSize(1280, 720), QSize(1600, 1000)}) {
    SCOPED_TRACE(QStringLiteral("%1 x %2").arg(size.width()).arg(size.height()).toStdString());
    window.root.resize(size);
    window.navigator->resize(size);
    ASSERT_TRUE(waitUntil([&] { return page->size() == size && overlay->width() == size.width(); }));
    QWidget* top = page->window();
    const auto inWindow = [top](const QWidget* widget) { return QRect(widget->mapTo(top, QPoint(0, 0)), widget->size()); };
    const QRect shown = inWindow(preview);
    for (QWidget* above : page->findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly)) {
      if (above == preview || !above->isVisible() || inWindow(above).bottom() >= shown.center().y()) continue;
      EXPECT_FALSE(inWindow(above).intersects(shown)) << "the preview lies under " << above->metaObject()->className();
    }
    ASSERT_EQ(overlay->crop(), CropRect{});
    const QRectF border = overlay->cropRect().adjusted(-0.75, -0.75, 0.75, 0.75);
    EXPECT_TRUE(QRectF(overlay->rect()).contains(border)) << "the crop's border shows whole";
    for (const CropGrip* grip : overlay->grips()) {
      const QRect at = inWindow(grip);
      EXPECT_TRUE(inWindow(overlay).contains(at)) << "a grip cut by the overlay's edge";
      EXPECT_TRUE(shown.contains(at)) << "a grip outside the preview";
      EXPECT_FALSE(inWindow(bar).intersects(at)) << "a grip under the crop bar";
    }
  }
}

// The crop bar on its black strip reads in both themes and across a switch:
// the lock's box filled with the primary colour and a white tick, its text
// and Reset in white at 70 %.
TEST_F(MediaEditPageTest, TheCropBarReadsOnBlackInBothThemes) {
  MediaEditPage* page = openCropping();
  ASSERT_NE(page, nullptr);
  auto* lock = page->preview()->findChild<QCheckBox*>();
  ASSERT_NE(lock, nullptr);
  EXPECT_TRUE(lock->isChecked());
  // A click where the user sees it falls through to the bar.
  QWidget* window = lock->window();
  const QPoint at = lock->mapTo(window, QPoint(9, lock->height() / 2));
  QWidget* hit = window->childAt(at);
  ASSERT_NE(hit, nullptr);
  QTest::mouseClick(hit, Qt::LeftButton, {}, hit->mapFrom(window, at));
  EXPECT_TRUE(lock->isChecked()) << "the lock cannot be changed";
  const QColor faintWhite(179, 179, 179);
  for (Brightness brightness : {Brightness::Light, Brightness::Dark, Brightness::Light}) {
    SCOPED_TRACE(brightness == Brightness::Dark ? "dark" : "light");
    ThemeController::instance().setBrightness(brightness, false);
    QApplication::processEvents();
    const QImage seen = seenOf(lock);
    const QRect box(0, 0, 26, seen.height());
    EXPECT_GT(pixelsNear(seen, themeOf().scheme.primary, box, 24), 120) << "the box is filled with the primary colour";
    EXPECT_GT(pixelsNear(seen, Qt::white, box, 24), 4) << "its tick is white";
    const Ink text = inkOf(seen.copy(QRect(26, 0, seen.width() - 26, seen.height())));
    EXPECT_TRUE(closeTo(text.ink, faintWhite, 24)) << "\"Lock aspect ratio\" reads " << text.ink.name().toStdString();
    EXPECT_TRUE(closeTo(text.background, Qt::black, 8)) << text.background.name().toStdString();
    const Ink reset = inkOf(seenOf(page->preview()->resetButton()));
    EXPECT_TRUE(closeTo(reset.ink, faintWhite, 24)) << "\"Reset\" reads " << reset.ink.name().toStdString();
    EXPECT_GE(reset.contrast, 4.5);
  }
}

// The file dialog as the page sees it: it answers `chosen` and counts what
// it was asked.
struct ChosenFile final : FileDialogs {
  explicit ChosenFile(QString chosen) : chosen(std::move(chosen)) {
    EngineBinding::setServiceForTesting(kRegistrarName, static_cast<FileDialogs*>(this));
  }
  ~ChosenFile() override { EngineBinding::setServiceForTesting(kRegistrarName, nullptr); }
  QCoro::Task<std::optional<QString>> saveLocation(QString) override { co_return std::nullopt; }
  QCoro::Task<std::optional<QString>> openLocation(QString, QStringList) override {
    ++asked;
    std::optional<QString> answer = chosen;  // co_return moves from what it names
    co_return answer;
  }
  QString chosen;
  int asked = 0;
};

// While a stored project's files are probed, the page says it is reading
// the project, and an Add then neither asks for a file nor stores anything
// over the stored project; once the probes end, the project is shown whole.
TEST_F(MediaEditPageTest, AStoredProjectBeingReadIsSaidAndNothingAddedReplacesIt) {
  const QString clip = makeClip(QStringLiteral("clip.mp4"), {.seconds = 1});
  {
    MediaEditPage* first = open(clip);
    ASSERT_TRUE(waitUntil([&] { return first->project().video != nullptr; }));
    ASSERT_TRUE(waitUntil([&] { return stored() && *stored() == first->project().toJson(); }));
    window.navigator->pop();
    ASSERT_TRUE(waitUntil([&] { return window.top() == window.page(); }));
  }
  const Json before = *stored();
  const QString gate = scratch.file(QStringLiteral("probes may answer"));
  FakeFfmpeg ffprobe("#!/bin/sh\nwhile [ ! -e '" + gate.toUtf8() + "' ]; do sleep 0.05; done\nexec /usr/bin/ffprobe \"$@\"\n",
                     QStringLiteral("ffprobe"));
  ChosenFile dialogs(makeTone(QStringLiteral("tone.mp3"), 1, 440));

  opening = openMediaEditor(window.page(), std::nullopt);
  MediaEditPage* page = nullptr;
  ASSERT_TRUE(waitUntil([&] {
    page = qobject_cast<MediaEditPage*>(window.top());
    return page != nullptr && page->emptyText()->text() == QStringLiteral("Reading the project\u2026");
  }));
  EXPECT_TRUE(page->emptyText()->isVisible());
  EXPECT_FALSE(page->draftRead());
  QTest::mouseClick(page->bottomBar()->button(QStringLiteral("Add sound")), Qt::LeftButton);
  QTest::mouseClick(page->bottomBar()->button(QStringLiteral("Video")), Qt::LeftButton);
  page->rebuild([] {});  // what any change of the page runs
  EXPECT_EQ(dialogs.asked, 0) << "nothing is added before the project was read";
  action(page, QStringLiteral("Save"))->press();
  EXPECT_EQ(kelvo::testing::lastBanner(), QStringLiteral("The project is still being read. Save it once it shows."));
  EXPECT_TRUE(page->project().isEmpty());
  EXPECT_EQ(stored(), before);

  QFile open(gate);
  ASSERT_TRUE(open.open(QIODevice::WriteOnly));
  open.close();
  ASSERT_TRUE(waitUntil([&] { return page->draftRead(); }, std::chrono::seconds(30)));
  EXPECT_EQ(page->project().toJson(), before);
  EXPECT_TRUE(page->timeline()->isVisible());
  EXPECT_EQ(stored(), before);
}

}  // namespace
}  // namespace kelvo
