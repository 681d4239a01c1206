// What a card shows of its media: the sound preview on the real audio
// playback service, the pinch that sizes every card's video, the video's
// last frame as its poster, and the transcript handed on as text.
#include "home_test_support.h"

#include "fake_video_player.h"

#include "ui/audio_preview.h"
#include "ui/card_video.h"
#include "ui/last_frame.h"
#include "ui/pinch_to_size.h"

#include "kelvo/audio_playback/audio_playback_service.h"
#include "kelvo/share/share_service.h"

#include "cards/panel.h"
#include "engine_binding.h"
#include "icon_button.h"
#include "messages/notification_bar.h"
#include "ui/inline_video.h"
#include "banner_log.h"

#include <QFile>
#include <QLabel>
#include <QPointingDevice>
#include <QProcess>
#include <QSlider>
#include <QTest>

#include <gtest/gtest.h>

namespace kelvo {
AudioPlaybackService* makeAudioPlaybackServiceForTesting();

namespace testing {
namespace {

using namespace std::chrono_literals;

// A last frame is an FFmpeg run: a loaded machine may take far longer than
// the default wait.
constexpr std::chrono::seconds kFrameTime{60};

// Runs the ffmpeg program; true when it made its output.
bool ffmpeg(const QStringList& arguments) {
  QProcess process;
  process.start(QStringLiteral("ffmpeg"), QStringList{"-v", "error", "-nostdin", "-y"} + arguments);
  return process.waitForFinished(60'000) && process.exitStatus() == QProcess::NormalExit && process.exitCode() == 0;
}

// Puts the process-wide zoom back for the next test.
struct ZoomReset {
  ~ZoomReset() { PinchZoom::instance().set(1.0); }
};

// The pinch maths: two pointers at `startGap`, the second moved so that
// they are `endGap` apart, from `startZoom`.
TEST(PinchGesture, ScalesTheStartZoomByTheGapsWithinItsLimits) {
  struct Case {
    double startZoom, startGap, endGap;
    std::optional<double> zoom;
  };
  const std::vector<Case> cases = {
      {1.0, 10, 300, std::nullopt},  // a start gap under 20 changes nothing
      {1.0, 100, 300, 3.0},
      {1.5, 100, 300, 4.0},  // never above 4
      {1.0, 100, 20, 0.5},   // never below 0.5
      {2.0, 100, 50, 1.0},
  };
  for (const Case& each : cases) {
    PinchGesture gesture;
    gesture.down(7, QPointF(0, 0), each.startZoom);
    gesture.down(9, QPointF(each.startGap, 0), each.startZoom);
    const std::optional<double> zoom = gesture.move(9, QPointF(each.endGap, 0));
    ASSERT_EQ(zoom.has_value(), each.zoom.has_value()) << each.startGap << " to " << each.endGap;
    if (zoom) {
      EXPECT_DOUBLE_EQ(*zoom, *each.zoom) << each.startGap << " to " << each.endGap;
    }
  }

  // With one finger left the pinch is over; a new second finger starts anew.
  PinchGesture gesture;
  gesture.down(1, QPointF(0, 0), 1.0);
  gesture.down(2, QPointF(100, 0), 1.0);
  gesture.up(2);
  EXPECT_FALSE(gesture.move(1, QPointF(50, 0)));
  gesture.down(3, QPointF(250, 0), 1.5);  // 200 apart, at the zoom of now
  EXPECT_DOUBLE_EQ(gesture.move(3, QPointF(450, 0)).value_or(0), 3.0);
  EXPECT_FALSE(gesture.move(42, QPointF(0, 0)));  // a pointer never seen
}

TEST(PinchToSize, TwoFingersOnItChangeTheZoomAndEveryHolderRebuilds) {
  ZoomReset reset;
  std::vector<double> built;
  QWidget window;
  window.resize(500, 400);
  auto* holder = new PinchToSize(
      [&built](double zoom, int width, QWidget* current) -> QWidget* {
        built.push_back(zoom);
        QWidget* child = current ? current : new QPushButton(QStringLiteral("child"));
        child->setFixedSize(width / 2, int(100 * zoom));
        return child;
      },
      &window);
  holder->setGeometry(0, 0, 500, 400);
  window.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
  ASSERT_NE(holder->child(), nullptr);
  EXPECT_EQ(holder->child()->width(), 250);

  static QPointingDevice* device = QTest::createTouchDevice();
  QTest::touchEvent(holder, device).press(0, QPoint(100, 50)).press(1, QPoint(200, 50));
  QTest::touchEvent(holder, device).stationary(0).move(1, QPoint(300, 50));
  EXPECT_DOUBLE_EQ(PinchZoom::instance().value(), 2.0);
  EXPECT_EQ(built.back(), 2.0);
  EXPECT_EQ(holder->height(), 200);  // as high as its child
  QTest::touchEvent(holder, device).release(0, QPoint(100, 50)).release(1, QPoint(300, 50));

  // One finger alone is a tap on the child under it, and no pinch.
  bool clicked = false;
  QObject::connect(static_cast<QPushButton*>(holder->child()), &QPushButton::clicked, [&] { clicked = true; });
  const QPoint inChild = holder->child()->geometry().center();
  QTest::touchEvent(holder, device).press(0, inChild);
  QTest::touchEvent(holder, device).release(0, inChild);
  EXPECT_TRUE(clicked);
  EXPECT_DOUBLE_EQ(PinchZoom::instance().value(), 2.0);
}

class SoundPreview : public ::testing::Test {
 protected:
  SoundPreview() : service(makeAudioPlaybackServiceForTesting()) {
    EngineBinding::setServiceForTesting(AudioPlaybackService::kRegistrarName, service.get());
  }
  ~SoundPreview() override { EngineBinding::setServiceForTesting(AudioPlaybackService::kRegistrarName, nullptr); }

  static QString timesOf(const AudioPreview& preview) { return preview.timesLabel()->text(); }

  ScratchFolder folder;
  std::unique_ptr<AudioPlaybackService> service;
};

TEST_F(SoundPreview, StandsAtZeroUntilLoadedThenPlaysPausesAndSeeks) {
  const QString tone = folder.file(QStringLiteral("tone.m4a"));
  ASSERT_TRUE(ffmpeg({"-f", "lavfi", "-i", "sine=frequency=440:duration=2", "-c:a", "aac", tone}));
  AudioPreview preview(tone);
  // Before the player has told a length.
  EXPECT_FALSE(preview.slider()->isEnabled());
  EXPECT_EQ(preview.slider()->minimum(), 0);
  EXPECT_EQ(preview.slider()->maximum(), 1);
  EXPECT_EQ(preview.slider()->value(), 0);
  EXPECT_EQ(timesOf(preview), QStringLiteral("Recording · 0:00 / 0:00"));
  EXPECT_EQ(preview.playButton()->toolTip(), QStringLiteral("Play"));

  ASSERT_TRUE(waitUntil([&] { return preview.slider()->isEnabled(); }));
  EXPECT_NEAR(preview.slider()->maximum(), 2000, 150);
  EXPECT_EQ(timesOf(preview), QStringLiteral("Recording · 0:00 / 0:02"));

  preview.playButton()->click();
  ASSERT_TRUE(waitUntil([&] { return preview.playButton()->toolTip() == QStringLiteral("Pause"); }));
  EXPECT_EQ(preview.playButton()->glyph(), QStringLiteral("pause"));
  ASSERT_TRUE(waitUntil([&] { return preview.slider()->value() > 100; }));
  preview.playButton()->click();
  ASSERT_TRUE(waitUntil([&] { return preview.playButton()->toolTip() == QStringLiteral("Play"); }));
  EXPECT_EQ(preview.playButton()->glyph(), QStringLiteral("play_arrow"));

  preview.slider()->setValue(1500);  // as a drag does
  ASSERT_TRUE(waitUntil([&] { return timesOf(preview) == QStringLiteral("Recording · 0:01 / 0:02"); }));
}

TEST_F(SoundPreview, AFileThatCannotPlayOrNoServiceLeavesItAtZero) {
  QFile junk(folder.file(QStringLiteral("junk.m4a")));
  ASSERT_TRUE(junk.open(QIODevice::WriteOnly));
  junk.write(QByteArray(2048, 'x'));
  junk.close();
  {
    AudioPreview broken(junk.fileName());
    AudioPreview missing(folder.file(QStringLiteral("gone.m4a")));
    ASSERT_TRUE(waitUntil([&] { return !broken.loading() && !missing.loading(); }));
    for (AudioPreview* preview : {&broken, &missing}) {
      EXPECT_FALSE(preview->ready());
      EXPECT_FALSE(preview->slider()->isEnabled());
      EXPECT_FALSE(preview->playButton()->isEnabled());
      EXPECT_TRUE(timesOf(*preview).startsWith(QStringLiteral("Could not play it: "))) << timesOf(*preview).toStdString();
      preview->toggle();  // nothing to play: nothing happens
      EXPECT_EQ(preview->playButton()->toolTip(), QStringLiteral("Play"));
    }
  }
  EngineBinding::setServiceForTesting(AudioPlaybackService::kRegistrarName, nullptr);
  AudioPreview alone(junk.fileName());
  EXPECT_FALSE(alone.loading());
  EXPECT_EQ(timesOf(alone), QStringLiteral("Recording · 0:00 / 0:00"));
  EXPECT_FALSE(alone.slider()->isEnabled());
}

// WAVs as recorders and other programs leave them, through the card: an
// RF64 one and one whose header was never finished (its sizes left at 0)
// play to their end; an ADPCM one is refused, and the card says why.
TEST_F(SoundPreview, OddWavsPlayOrTheCardSaysWhyNot) {
  const auto tone = [&](const char* name, QStringList more) {
    const QString path = folder.file(QLatin1String(name));
    QStringList arguments{"-f", "lavfi", "-i", "sine=frequency=440:duration=1", "-fflags", "+bitexact"};
    EXPECT_TRUE(ffmpeg(arguments + more + QStringList{"-f", "wav", path})) << name;
    return path;
  };
  const QString rf64 = tone("rf64.wav", {"-c:a", "pcm_s16le", "-rf64", "always"});
  const QString unfinished = tone("cut off.wav", {"-c:a", "pcm_s24le"});
  const QString adpcm = tone("adpcm.wav", {"-c:a", "adpcm_ms"});
  {
    QFile file(unfinished);
    ASSERT_TRUE(file.open(QIODevice::ReadWrite));
    QByteArray bytes = file.readAll();
    const qsizetype data = bytes.indexOf("data");
    ASSERT_GT(data, 0);
    bytes.replace(4, 4, QByteArray(4, '\0'));
    bytes.replace(data + 4, 4, QByteArray(4, '\0'));
    ASSERT_TRUE(file.seek(0));
    ASSERT_EQ(file.write(bytes), bytes.size());
  }
  for (const QString& path : {rf64, unfinished}) {
    SCOPED_TRACE(path.toStdString());
    AudioPreview preview(path);
    ASSERT_TRUE(waitUntil([&] { return !preview.loading(); }));
    ASSERT_TRUE(preview.ready()) << timesOf(preview).toStdString();
    EXPECT_NEAR(preview.slider()->maximum(), 1000, 30);
    // Every value the slider takes is caught as it is set, not sampled: a
    // stalled machine may skip the sound's last moments on its way to the
    // end, where the preview goes back to its start.
    int furthest = 0;
    QObject::connect(preview.slider(), &QSlider::valueChanged, &preview,
                     [&furthest](int value) { furthest = std::max(furthest, value); });
    preview.playButton()->click();
    EXPECT_TRUE(waitUntil(
        [&] {
          return furthest > 0 && preview.slider()->value() == 0 &&
                 preview.playButton()->toolTip() == QStringLiteral("Play");
        },
        std::chrono::seconds(10)))
        << "it did not play on to its end (it came to " << furthest << " ms)";
    EXPECT_EQ(timesOf(preview), QStringLiteral("Recording · 0:00 / 0:01"));
  }
  AudioPreview refused(adpcm);
  ASSERT_TRUE(waitUntil([&] { return !refused.loading(); }));
  EXPECT_FALSE(refused.playButton()->isEnabled());
  EXPECT_EQ(timesOf(refused), QStringLiteral("Could not play it: This WAV holds its sound in a form that cannot be played."));
}

// A preview that goes while its player is still loading frees nothing
// under the loading.
TEST_F(SoundPreview, APreviewGoneWhileLoadingIsHarmless) {
  const QString tone = folder.file(QStringLiteral("short.m4a"));
  ASSERT_TRUE(ffmpeg({"-f", "lavfi", "-i", "sine=frequency=440:duration=1", "-c:a", "aac", tone}));
  auto preview = std::make_unique<AudioPreview>(tone);
  preview.reset();
  QTest::qWait(500);
  AudioPreview again(tone);
  EXPECT_TRUE(waitUntil([&] { return again.ready(); }));
}

class CardMedia : public HomeTest {
 protected:
  // The window and its players go before the stand-in service that made them.
  ~CardMedia() override { window.reset(); }

  TakenCard* cardOf(const QString& path) const {
    for (TakenCard* card : page().list()->cards())
      if (card->item().path() == path) return card;
    return nullptr;
  }
  static CardVideo* videoOf(TakenCard* card) { return card ? card->findChild<CardVideo*>() : nullptr; }

  CountingRunner runner;  // the real FFmpeg job runner, for the last frames
  std::unique_ptr<FakeVideoService> videos;  // made by the tests that play
};

TEST_F(CardMedia, AZoomChangeResizesTheVideosOfEveryCard) {
  ZoomReset reset;
  const QString a = writeFile(inCamera(QStringLiteral("a.mp4")), "not a video");
  const QString b = writeFile(inCamera(QStringLiteral("b.mp4")), "not one either");
  storeRoll(Json::array({storedItem(a, "video", "2024-05-02T10:00:00.000Z"),
                         storedItem(b, "video", "2024-05-01T10:00:00.000Z")}));
  openPage();
  std::vector<CardVideo*> videos = {videoOf(cardOf(a)), videoOf(cardOf(b))};
  ASSERT_NE(videos[0], nullptr);
  ASSERT_NE(videos[1], nullptr);
  // The window's height (800) less the bar and the card, whatever the screen's.
  const int fit = 800 - 256;
  for (CardVideo* video : videos) {
    EXPECT_EQ(video->videoHeight(), fit);
    // As wide as the card offers.
    EXPECT_EQ(video->videoWidth(), video->parentWidget()->width());
    EXPECT_LT(video->videoWidth(), 900);
  }
  PinchZoom::instance().set(1.5);
  for (CardVideo* video : videos) {
    EXPECT_EQ(video->videoHeight(), int(std::lround(fit * 1.5)));
    EXPECT_EQ(video->posterHeight(), int(std::lround(fit * 1.5)) - 120);
  }
  // A lower window: the videos fit it again.
  PinchZoom::instance().set(1.0);
  window->root.resize(900, 600);
  window->navigator->resize(window->root.size());
  for (CardVideo* video : videos) EXPECT_TRUE(waitUntil([&] { return video->videoHeight() == 600 - 256; }));
}

TEST(VideoFitHeight, TheWindowLessTheBarAndCardWithinLimits) {
  EXPECT_EQ(TakenCard::videoFitHeight(1040), 784);
  EXPECT_EQ(TakenCard::videoFitHeight(720), 464);
  EXPECT_EQ(TakenCard::videoFitHeight(380), 240);
  EXPECT_EQ(TakenCard::videoFitHeight(200), 240);  // a tiny window still gets the least height
}

TEST_F(CardMedia, APosterIsTheBlackBoxUntilThereIsALastFrameAndThenThatFrameAlone) {
  const QString junk = writeFile(inCamera(QStringLiteral("junk.mp4")), "not a video");
  const QString clip = inCamera(QStringLiteral("clip.mp4"));
  ASSERT_TRUE(ffmpeg({"-f", "lavfi", "-i", "testsrc2=size=320x180:rate=25:duration=1", "-c:v", "mpeg4", clip}));

  LastFrame broken(junk);
  const QPixmap waiting = broken.poster(320, 400);  // asks now
  ASSERT_TRUE(waitUntil([&] { return broken.answered(); }, kFrameTime));
  for (const QPixmap& poster : {waiting, broken.poster(320, 400)}) {
    EXPECT_EQ(poster.size(), QSize(320, 180));  // 16:9
    const QColor pixel = poster.toImage().pixelColor(160, 90);
    EXPECT_EQ(pixel.rgb() & 0xFFFFFF, 0u);
    EXPECT_NEAR(pixel.alphaF(), LastFrame::kBoxOpacity, 0.01);
  }

  LastFrame good(clip);
  (void)good.poster(320, 400);
  ASSERT_TRUE(waitUntil([&] { return good.answered(); }, kFrameTime));
  ASSERT_FALSE(good.picture().isNull());
  // With its picture the poster is that picture alone, fitted within the
  // width and the height limit (at least 120): no box around it.
  const QImage shown = good.poster(320, 400).toImage();
  EXPECT_EQ(shown.size(), QSize(320, 180));
  EXPECT_EQ(shown.pixelColor(160, 90).alpha(), 255);
  const QImage low = good.poster(320, 60).toImage();
  EXPECT_EQ(low.height(), 120);
  EXPECT_NEAR(low.width(), 213, 1);
  EXPECT_EQ(low.pixelColor(2, 60).alpha(), 255);

  // Another path asks again and keeps the old picture meanwhile.
  good.setPath(junk);
  EXPECT_FALSE(good.answered());
  EXPECT_FALSE(good.picture().isNull());
  ASSERT_TRUE(waitUntil([&] { return good.answered(); }, kFrameTime));
  EXPECT_TRUE(good.picture().isNull());
}

// At 1280x720 a video card with its last frame shows the picture at its own
// size, no higher than the fit allows, with no dark 16:9 box around it,
// and the whole card with its action tiles fits in the window.
TEST_F(CardMedia, AVideoCardWithItsPictureHasNoBoxAroundItAndFitsTheWindow) {
  const QString clip = inCamera(QStringLiteral("wide.mp4"));
  QDir().mkpath(QFileInfo(clip).absolutePath());
  ASSERT_TRUE(ffmpeg({"-f", "lavfi", "-i", "testsrc2=size=640x360:rate=25:duration=1", "-c:v", "mpeg4", clip}));
  storeRoll(Json::array({storedItem(clip, "video", "2024-05-02T10:00:00.000Z")}));
  openPage();
  window->root.resize(1280, 720);
  window->navigator->resize(window->root.size());
  TakenCard* card = cardOf(clip);
  CardVideo* video = videoOf(card);
  ASSERT_NE(video, nullptr);
  ASSERT_TRUE(waitUntil([&] { return video->videoHeight() == 720 - 256; }));
  const int limit = video->posterHeight();
  // Judged once the player has come to its size.
  ASSERT_TRUE(waitUntil([&] { return video->video() && video->video()->height() == limit; }, kFrameTime))
      << video->video()->width() << "x" << video->video()->height() << " for a limit of " << limit;
  InlineVideo* player = video->video();
  EXPECT_EQ(player->height(), limit);
  EXPECT_NEAR(player->width(), limit * 16 / 9, 2);
  EXPECT_LT(player->width(), card->width() - 100);  // no full-width box
  // The card, tiles and all, is no taller than the room under the bar.
  const QRect tiles(card->actions()->mapTo(card, QPoint()), card->actions()->size());
  EXPECT_LE(tiles.bottom(), card->height());
  EXPECT_LE(card->height(), 720 - 56) << "the card is " << card->height() << " high";
}

// In a narrow window (240 and 360 wide) the home cards fit its width: the
// Capture and browse cards, a video card with its picture, a photo card,
// and every action tile; nothing runs past the right edge.
TEST_F(CardMedia, TheHomeCardsFitNarrowWindows) {
  const QString clip = inCamera(QStringLiteral("wide.mp4"));
  QDir().mkpath(QFileInfo(clip).absolutePath());
  ASSERT_TRUE(ffmpeg({"-f", "lavfi", "-i", "testsrc2=size=640x360:rate=25:duration=1", "-c:v", "mpeg4", clip}));
  const QString photo = writePhoto(inCamera(QStringLiteral("p.jpg")));
  storeRoll(Json::array({storedItem(clip, "video", "2024-05-02T10:00:00.000Z"),
                         storedItem(photo, "photo", "2024-05-01T10:00:00.000Z")}));
  CameraPage& shown = openPage();
  ASSERT_NE(cardOf(clip), nullptr);
  for (const int width : {360, 240}) {
    SCOPED_TRACE(width);
    window->root.resize(width, 720);
    window->navigator->resize(window->root.size());
    // What is past the right edge, by name and reach.
    const auto past = [&] {
      std::vector<QWidget*> shownParts = {shown.captureCard(), shown.list()->card()};  // the panels
      for (TakenCard* card : shown.list()->cards()) {
        shownParts.push_back(card);
        if (CardVideo* video = videoOf(card)) shownParts.push_back(video);
        for (QWidget* tile : card->actions()->children()) shownParts.push_back(tile);
      }
      QStringList over;
      for (QWidget* part : shownParts) {
        if (!part->isVisible()) continue;
        const int right = part->mapTo(&window->root, QPoint(part->width(), 0)).x();
        if (right > width) over << QStringLiteral("%1 to %2").arg(part->objectName()).arg(right);
      }
      return over;
    };
    EXPECT_TRUE(waitUntil([&] { return past().isEmpty(); })) << past().join(QStringLiteral(", ")).toStdString();
  }
}

// A video card holds still: its picture's place and the room of the
// player's slider and buttons are kept from the start, so neither the last
// frame coming nor the player coming moves its tiles; its size tag sits
// over the picture's top left corner throughout.
TEST_F(CardMedia, AVideoCardsTilesStayPutWhileItsPictureAndThenItsPlayerCome) {
  videos = std::make_unique<FakeVideoService>();
  videos->aspect = 16.0 / 9;
  const QString clip = inCamera(QStringLiteral("wide.mp4"));
  QDir().mkpath(QFileInfo(clip).absolutePath());
  ASSERT_TRUE(ffmpeg({"-f", "lavfi", "-i", "testsrc2=size=640x360:rate=25:duration=1", "-c:v", "mpeg4", clip}));
  storeRoll(Json::array({storedItem(clip, "video", "2024-05-02T10:00:00.000Z")}));
  runner.hold();  // the last frame waits until the card has been seen without it
  openPage();
  TakenCard* card = cardOf(clip);
  CardVideo* video = videoOf(card);
  ASSERT_NE(video, nullptr);
  QWidget* holder = card->picture();
  auto* tag = holder->findChild<QLabel*>(QStringLiteral("SizeTag"));
  ASSERT_NE(tag, nullptr);
  const auto tiles = [&] { return QRect(card->actions()->mapToGlobal(QPoint()), card->actions()->size()); };
  const auto pictureCorner = [&] { return video->video()->picture()->mapTo(holder, QPoint()); };
  // The room under the bar at 800 high leaves the 16:9 picture narrower than
  // the card: it stands centred, and the tag with it.
  QCoreApplication::processEvents();
  ASSERT_FALSE(video->lastFrame()->answered()) << "the last frame came while its job was held back";
  const QRect first = tiles();
  EXPECT_GT(pictureCorner().x(), 20);
  EXPECT_EQ(tag->pos(), pictureCorner() + QPoint(4, 4));

  runner.release();
  ASSERT_TRUE(waitUntil([&] { return video->lastFrame()->answered(); }, kFrameTime));
  ASSERT_FALSE(video->lastFrame()->picture().isNull());
  QCoreApplication::processEvents();
  EXPECT_EQ(tiles(), first) << "when the last frame came";
  EXPECT_EQ(tag->pos(), pictureCorner() + QPoint(4, 4));

  QTest::mouseClick(video->video()->picture(), Qt::LeftButton);
  ASSERT_TRUE(waitUntil([&] { return video->video()->player() != nullptr; }));
  QCoreApplication::processEvents();
  QCoreApplication::processEvents();
  EXPECT_EQ(tiles(), first) << "when the player came";
  EXPECT_EQ(tag->pos(), pictureCorner() + QPoint(4, 4));
  const int own = card->hasHeightForWidth() ? card->heightForWidth(card->width()) : card->sizeHint().height();
  EXPECT_EQ(card->height(), own) << "the card is given its own height";
}

// A recording's size tag sits over the sound preview's corner, clear of
// its play button.
TEST_F(CardMedia, ARecordingsSizeTagLeavesItsPlayButtonClear) {
  const QString sound = writeFile(soundFolder() + QStringLiteral("/r.m4a"), "sound");
  storeRoll(Json::array({storedItem(sound, "audio", "2024-05-02T10:00:00.000Z")}));
  openPage();
  TakenCard* card = cardOf(sound);
  ASSERT_NE(card, nullptr);
  QWidget* holder = card->picture();
  auto* tag = holder->findChild<QLabel*>(QStringLiteral("SizeTag"));
  auto* preview = holder->findChild<AudioPreview*>();
  ASSERT_NE(tag, nullptr);
  ASSERT_NE(preview, nullptr);
  QCoreApplication::processEvents();
  const QRect button(preview->playButton()->mapTo(holder, QPoint()), preview->playButton()->size());
  const QRect box(preview->mapTo(holder, QPoint()), preview->size());
  EXPECT_TRUE(box.contains(tag->geometry().topLeft()));
  EXPECT_GE(button.top() - tag->geometry().bottom(), 6) << "the tag ends at " << tag->geometry().bottom()
                                                       << ", the button starts at " << button.top();
}

TEST_F(CardMedia, ShareTextHandsOnTheJoinedTranscriptAndSaysAFailure) {
  FakeShare share;
  const QString sound = writeFile(soundFolder() + QStringLiteral("/talk.m4a"), "a");
  const Json words = {{"words", {{{"start", 0}, {"end", 900}, {"text", " hello "}},
                                 {{"start", 1000}, {"end", 1500}, {"text", "  "}},
                                 {{"start", 75400}, {"end", 76000}, {"text", "world"}}}}};
  storeRoll(Json::array({storedItem(sound, "audio", "2024-05-02T10:00:00.000Z", words)}));
  openPage();
  TakenCard* card = cardOf(sound);
  ASSERT_NE(card, nullptr);
  EXPECT_NE(card->findChild<AudioPreview*>(), nullptr);
  std::vector<QString> labels;
  for (QLabel* label : card->findChildren<QLabel*>()) labels.push_back(label->text());
  EXPECT_NE(std::find(labels.begin(), labels.end(), QStringLiteral("1:15")), labels.end());
  auto* button = card->findChild<QPushButton*>(QStringLiteral("ShareTranscript"));
  ASSERT_NE(button, nullptr);
  EXPECT_EQ(button->text(), QStringLiteral("Share text"));

  button->click();
  ASSERT_TRUE(waitUntil([&] { return !share.texts.isEmpty(); }));
  EXPECT_EQ(share.texts, QStringList({"hello world"}));

  // A failure is said after "Could not share it: " in the service's words.
  share.fail = true;
  button->click();
  EXPECT_TRUE(waitUntil([] {
    return kelvo::testing::lastBanner() == QStringLiteral("Could not share it: The share service is away.");
  })) << kelvo::testing::lastBanner().value_or(QString()).toStdString();
}

}  // namespace
}  // namespace testing
}  // namespace kelvo
