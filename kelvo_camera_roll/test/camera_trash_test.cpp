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
#include "ui/audio_preview.h"
#include "ui/inline_video.h"
#include "ui/media_viewer.h"
#include "wav_bytes.h"

#include "engine_binding.h"
#include "icon_button.h"
#include "kelvo/audio_playback/audio_playback_service.h"
#include "banner_log.h"
#include "ink_contrast.h"
#include "look/theme.h"
#include "picture_colours.h"
#include "theme_controller.h"

#include <QApplication>
#include <QCoreApplication>
#include <QImage>
#include <QPointer>
#include <QPushButton>
#include <QLabel>
#include <QSlider>
#include <QTest>
#include <QFile>

#include <cstdlib>

namespace kelvo {
AudioPlaybackService* makeAudioPlaybackServiceForTesting();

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
  // With `withVideo`, a short video too.
  void openOnTrashedItems(const QString& soundName = QStringLiteral("Birds.m4a"),
                          const QByteArray& soundBytes = "sound", bool withVideo = false) {
    QImage image(64, 48, QImage::Format_RGB32);
    image.fill(Qt::darkGreen);
    photo = inCamera(QStringLiteral("Kelvo 1.jpg"));
    QDir().mkpath(cameraFolder());
    ASSERT_TRUE(image.save(photo, "JPEG"));
    sound = writeFile(soundFolder() + QLatin1Char('/') + soundName, soundBytes);
    Json stored = Json::array({storedItem(photo, "photo", "2024-05-01T10:00:00.000Z"),
                               storedItem(sound, "audio", "2024-05-01T09:00:00.000Z")});
    if (withVideo) {
      video = inCamera(QStringLiteral("Kelvo 2.mp4"));
      ASSERT_TRUE(QFile::copy(makeClip(QStringLiteral("clip.mp4"), {.seconds = 2}), video));
      stored.push_back(storedItem(video, "video", "2024-05-01T08:00:00.000Z"));
    }
    storeRoll(stored);
    CameraRoll& made = loadedRoll();
    ASSERT_EQ(items().size(), stored.size());
    for (const CameraItem& item : items()) ASSERT_TRUE(run(made.trash(item)));
    ASSERT_TRUE(items().empty());
    TrashSource* bin = &made.bin();
    (void)navigator->push(std::make_unique<PageRoute>([this, bin] {
      page = new KelvoTrashPage({bin}, QStringLiteral("Kept 30 days."), cameraTrashPicture, previewCameraTrash);
      return page;
    }));
    root.show();
    ASSERT_TRUE(waitUntil([this, n = stored.size()] { return page->view()->rows() && page->view()->rows()->size() == n; }));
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
  QString video;
};

TEST_F(CameraTrashScreen, RowsShowTheItemsTilesAndASoundPreviewsAsASound) {
  ASSERT_NO_FATAL_FAILURE(openOnTrashedItems());
  for (const char* name : {"Kelvo 1.jpg", "Birds.m4a"}) {
    ASSERT_TRUE(tile(QLatin1String(name))) << name;
    auto* picture = tile(QLatin1String(name))->findChild<CameraTile*>();
    ASSERT_TRUE(picture) << name;
    EXPECT_EQ(picture->entry().item().path(), inBin(QLatin1String(name)));
  }
  MediaViewerPage* shown = preview(QStringLiteral("Birds.m4a"));
  ASSERT_TRUE(shown);
  EXPECT_TRUE(shown->findChild<AudioPreview*>());
  EXPECT_FALSE(shown->findChild<InlineVideo*>()) << "a sound went to the video player";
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

// A WAV sound previewed from the trash takes the sound route, never
// GStreamer's wave parser, which is taken out of this program: a WAV that
// reached it would not play at all.
const bool kNoWaveParser = [] { return ::setenv("GST_PLUGIN_FEATURE_RANK", "wavparse:NONE", 1) == 0; }();

TEST_F(CameraTrashScreen, AWavSoundPreviewedFromTheTrashPlaysWithoutTheWaveParser) {
  ASSERT_TRUE(kNoWaveParser);
  const std::unique_ptr<AudioPlaybackService> sounds(makeAudioPlaybackServiceForTesting());
  EngineBinding::setServiceForTesting(AudioPlaybackService::kRegistrarName, sounds.get());
  const int rate = 16000;
  const QByteArray samples(rate * 2 * 2, '\x10');  // two seconds of a quiet hum
  ASSERT_NO_FATAL_FAILURE(openOnTrashedItems(QStringLiteral("Birds.wav"),
                                             testing::pcmWavHeader(rate, 1, quint32(samples.size())) + samples));
  MediaViewerPage* shown = preview(QStringLiteral("Birds.wav"));
  ASSERT_TRUE(shown);
  auto* sound = shown->findChild<AudioPreview*>();
  ASSERT_TRUE(sound) << "the sound went to the video player";
  ASSERT_TRUE(waitUntil([&] { return !sound->loading(); }));
  ASSERT_TRUE(sound->ready()) << sound->timesLabel()->text().toStdString();
  EXPECT_NEAR(sound->slider()->maximum(), 2000, 20);
  sound->playButton()->click();
  EXPECT_TRUE(waitUntil([&] { return sound->slider()->value() > 300; }, std::chrono::seconds(10)));
  shown->pressControl(QStringLiteral("OK"));
  ASSERT_TRUE(waitUntil([&] { return navigator->current()->content() == page; }));
  EngineBinding::setServiceForTesting(AudioPlaybackService::kRegistrarName, nullptr);
}

// An AAC sound (.m4a) previewed from the trash plays on: its position
// runs on after Play, through the media player route of every non-WAV.
TEST_F(CameraTrashScreen, AnM4aSoundPreviewedFromTheTrashPlaysOn) {
  const std::unique_ptr<AudioPlaybackService> sounds(makeAudioPlaybackServiceForTesting());
  EngineBinding::setServiceForTesting(AudioPlaybackService::kRegistrarName, sounds.get());
  const QString made = scratch.file(QStringLiteral("made.m4a"));
  ASSERT_TRUE(ffmpeg({"-f", "lavfi", "-i", "sine=frequency=440:duration=4", "-c:a", "aac", made}));
  QFile file(made);
  ASSERT_TRUE(file.open(QIODevice::ReadOnly));
  ASSERT_NO_FATAL_FAILURE(openOnTrashedItems(QStringLiteral("Birds.m4a"), file.readAll()));
  MediaViewerPage* shown = preview(QStringLiteral("Birds.m4a"));
  ASSERT_TRUE(shown);
  auto* sound = shown->findChild<AudioPreview*>();
  ASSERT_TRUE(sound);
  ASSERT_TRUE(waitUntil([&] { return !sound->loading(); }, std::chrono::seconds(20)));
  ASSERT_TRUE(sound->ready()) << sound->timesLabel()->text().toStdString();
  sound->playButton()->click();
  EXPECT_TRUE(waitUntil([&] { return sound->slider()->value() > 800; }, std::chrono::seconds(10)))
      << sound->timesLabel()->text().toStdString();
  shown->pressControl(QStringLiteral("OK"));
  ASSERT_TRUE(waitUntil([&] { return navigator->current()->content() == page; }));
  EngineBinding::setServiceForTesting(AudioPlaybackService::kRegistrarName, nullptr);
}

// The preview's sound card takes the page's width once the page is laid
// out, and its line reads whole: the length of a sound that plays, the
// whole reason of one that cannot.
class TrashedSoundPreview : public CameraTrashScreen {
 protected:
  void expectLine(const char* name, const QStringList& codec, const QString& expected) {
    const std::unique_ptr<AudioPlaybackService> sounds(makeAudioPlaybackServiceForTesting());
    EngineBinding::setServiceForTesting(AudioPlaybackService::kRegistrarName, sounds.get());
    const QString made = scratch.file(QStringLiteral("made.wav"));
    ASSERT_TRUE(ffmpeg(QStringList{"-f", "lavfi", "-i", "sine=frequency=440:duration=2"} + codec +
                       QStringList{"-f", "wav", made}));
    QFile file(made);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    ASSERT_NO_FATAL_FAILURE(openOnTrashedItems(QLatin1String(name), file.readAll()));
    MediaViewerPage* shown = preview(QLatin1String(name));
    ASSERT_TRUE(shown);
    auto* card = shown->findChild<AudioPreview*>();
    ASSERT_TRUE(card);
    ASSERT_TRUE(waitUntil([&] { return !card->loading(); }));
    QLabel* line = card->timesLabel();
    // The wrapped line's new height climbs the nested layouts one level a
    // pass: the line is judged once the layouts have settled.
    EXPECT_TRUE(waitUntil([&] {
      return card->width() == 480 && line->text() == expected && line->heightForWidth(line->width()) <= line->height();
    }));
    EXPECT_EQ(card->width(), 480) << "the card is not as wide as the page lets it be";
    EXPECT_EQ(line->text(), expected);
    EXPECT_LE(line->heightForWidth(line->width()), line->height()) << "the line is cut";
    EXPECT_GE(line->width(), std::min(line->fontMetrics().horizontalAdvance(expected), 300)) << "the line is cut";
    shown->pressControl(QStringLiteral("OK"));
    ASSERT_TRUE(waitUntil([&] { return navigator->current()->content() == page; }));
    EngineBinding::setServiceForTesting(AudioPlaybackService::kRegistrarName, nullptr);
  }
};

TEST_F(TrashedSoundPreview, APlayableWavReadsItsLength) {
  expectLine("Birds.wav", {"-c:a", "pcm_s16le"}, QStringLiteral("Recording · 0:00 / 0:02"));
}

TEST_F(TrashedSoundPreview, AnAdpcmWavReadsTheWholeReasonItCannotPlay) {
  expectLine("Frogs.wav", {"-c:a", "adpcm_ms"},
             QStringLiteral("Could not play it: This WAV holds its sound in a form that cannot be played."));
}

// Whatever the item, the preview's bar of actions shows whole inside the
// page, each action as wide as its label.
TEST_F(CameraTrashScreen, ThePreviewsActionBarShowsWholeForEveryKind) {
  ASSERT_NO_FATAL_FAILURE(openOnTrashedItems(QStringLiteral("Birds.m4a"), "sound", true));
  for (const QString& name : {QStringLiteral("Kelvo 1.jpg"), QStringLiteral("Birds.m4a"), QStringLiteral("Kelvo 2.mp4")}) {
    SCOPED_TRACE(name.toStdString());
    MediaViewerPage* shown = preview(name);
    ASSERT_TRUE(shown);
    auto* bar = shown->findChild<QWidget*>(QStringLiteral("controls"));
    ASSERT_TRUE(bar);
    // Judged once the page's layouts have settled: every action as wide as
    // its label, the bar inside the page.
    const auto laidOut = [&] {
      if (!bar->isVisible() || !bar->parentWidget()->rect().contains(bar->geometry())) return false;
      for (auto* action : bar->findChildren<QAbstractButton*>())
        if (action->width() < action->sizeHint().width()) return false;
      return true;
    };
    EXPECT_TRUE(waitUntil(laidOut));
    ASSERT_TRUE(bar->isVisible());
    EXPECT_TRUE(bar->parentWidget()->rect().contains(bar->geometry())) << "the bar runs out of the page";
    const QRect onScreen(bar->mapTo(&root, QPoint(0, 0)), bar->size());
    EXPECT_TRUE(root.rect().contains(onScreen)) << "the bar runs out of the window";
    int actions = 0;
    for (auto* action : bar->findChildren<QAbstractButton*>()) {
      ++actions;
      EXPECT_GE(action->width(), action->sizeHint().width()) << action->text().toStdString();
      EXPECT_EQ(action->visibleRegion().boundingRect(), action->rect()) << action->text().toStdString() << " is cut";
    }
    EXPECT_EQ(actions, 3);
    if (name.endsWith(QStringLiteral(".mp4"))) {
      auto* player = shown->findChild<InlineVideo*>();
      ASSERT_TRUE(player);
      EXPECT_GT(player->width(), 400) << "the video's box is not as wide as the page";
    }
    shown->pressControl(QStringLiteral("OK"));
    ASSERT_TRUE(waitUntil([&] { return navigator->current()->content() == page; }));
  }
}

// On a tile the badge of the days left lies clear of the sound's name and
// the video's length.
TEST_F(CameraTrashScreen, TheDaysLeftBadgeCoversNoNameNorLength) {
  ASSERT_NO_FATAL_FAILURE(openOnTrashedItems(QStringLiteral("A sound with a long name.m4a"), "sound", true));
  const std::pair<QString, const char*> shown[] = {{QStringLiteral("A sound with a long name.m4a"), "name"},
                                                   {QStringLiteral("Kelvo 2.mp4"), "lengthBadge"}};
  for (const auto& [name, part] : shown) {
    SCOPED_TRACE(name.toStdString());
    TrashPictureTile* on = tile(name);
    ASSERT_TRUE(on);
    auto* days = on->findChild<QWidget*>(QStringLiteral("goes"));
    auto* covered = on->findChild<QWidget*>(QLatin1String(part));
    ASSERT_TRUE(days && covered);
    ASSERT_TRUE(waitUntil([&] { return covered->isVisible() && on->width() > 0; }));
    QCoreApplication::processEvents();
    const QRect daysBox(days->mapTo(on, QPoint(0, 0)), days->size());
    const QRect coveredBox(covered->mapTo(on, QPoint(0, 0)), covered->size());
    EXPECT_FALSE(daysBox.intersects(coveredBox)) << "the badge lies over the " << part;
    EXPECT_EQ(daysBox.bottom(), on->height() - 1 - 4) << "the badge stays in the bottom right corner";
    EXPECT_EQ(daysBox.right(), on->width() - 1 - 4);
  }
}

// A video's length on its trash tile reads white on its black pill, as on
// the home grid, in both themes and after a switch between them.
TEST_F(CameraTrashScreen, AVideoTilesLengthReadsWhiteOnItsPillInBothThemes) {
  ThemeController& themes = ThemeController::instance();
  themes.setThemes(AppTheme::light(), AppTheme::dark());
  struct Reset {
    ~Reset() { ThemeController::instance().setBrightness(Brightness::Light, false); }
  } reset;
  ASSERT_NO_FATAL_FAILURE(openOnTrashedItems(QStringLiteral("Birds.m4a"), "sound", true));
  TrashPictureTile* on = tile(QStringLiteral("Kelvo 2.mp4"));
  ASSERT_TRUE(on);
  auto* text = on->findChild<QLabel*>(QStringLiteral("badgeText"));
  ASSERT_TRUE(text);
  ASSERT_TRUE(waitUntil([&] { return text->isVisible() && text->text().contains(QLatin1Char(':')); }))
      << text->text().toStdString();
  for (const Brightness brightness : {Brightness::Light, Brightness::Dark, Brightness::Light}) {
    SCOPED_TRACE(brightness == Brightness::Dark ? "dark" : "light");
    themes.setBrightness(brightness, false);
    QCoreApplication::processEvents();
    const testing::Ink ink = testing::inkOf(testing::seenOf(text));
    EXPECT_TRUE(testing::closeTo(ink.background, Qt::black, 8)) << ink.background.name().toStdString();
    EXPECT_TRUE(testing::closeTo(ink.ink, Qt::white, 24)) << "the length reads " << ink.ink.name().toStdString();
  }
}

// A preview opened again by Forward after its trash screen closed (the
// screen built again by Forward is another one) acts on the bin as it is
// then, and tells through the screen shown.
TEST_F(CameraTrashScreen, APreviewReachedAfterItsScreenClosedStillActsAndTells) {
  (void)navigator->push(std::make_unique<PageRoute>([] { return new QWidget; }));  // under the trash screen
  ASSERT_NO_FATAL_FAILURE(openOnTrashedItems());
  NavHistory& history = NavHistory::instance();
  navigator->addObserver(&history);
  const auto reachedAgain = [&](const QString& name) -> MediaViewerPage* {
    EXPECT_TRUE(waitUntil([&] { return page->view()->rows() && tile(name); })) << name.toStdString();
    MediaViewerPage* shown = preview(name);
    if (!shown) return nullptr;
    history.back(shown);
    EXPECT_TRUE(waitUntil([&] { return navigator->current()->content() == page; }));
    QPointer<KelvoTrashPage> first(page);
    history.back(page);
    EXPECT_TRUE(waitUntil([&] {
      QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);  // as the event loop does
      return first.isNull();
    })) << "the trash screen did not go";
    history.forward();  // the trash screen, built again
    EXPECT_TRUE(waitUntil([&] { return navigator->current()->content() == page && page != nullptr; }));
    history.forward();  // the preview of the screen that went
    return viewer();
  };
  const QString file = inBin(QStringLiteral("Birds.m4a"));
  MediaViewerPage* shown = reachedAgain(QStringLiteral("Birds.m4a"));
  ASSERT_TRUE(shown);
  shown->pressControl(QStringLiteral("Delete forever"));
  ASSERT_NO_FATAL_FAILURE(answer(true));
  EXPECT_TRUE(waitUntil([&] { return navigator->current()->content() == page; }));
  EXPECT_TRUE(waitUntil([&] { return !QFileInfo::exists(file); }));

  shown = reachedAgain(QStringLiteral("Kelvo 1.jpg"));
  ASSERT_TRUE(shown);
  shown->pressControl(QStringLiteral("Put back"));
  EXPECT_TRUE(waitUntil([&] { return kelvo::testing::lastBanner() == "Put back \"Kelvo 1.jpg\"."; }));
  ASSERT_TRUE(waitUntil([&] { return items().size() == 1; }));
  EXPECT_TRUE(QFileInfo::exists(items().front().path()));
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
