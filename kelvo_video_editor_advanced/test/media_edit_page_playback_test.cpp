// The media editor page offscreen on the real video and audio playback
// services, playing generated media while the test steps the stopwatch
// through the 40 ms ticks: the players jump with the playhead over a cut,
// a seek while paused moves them, and a repeated sound starts at its place
// in the repetition and starts again at its file's end; a sound, the main
// video and a photo handed to stand-in editors come back as new files,
// played from then on.
#include "ui/media_edit_page.h"

#include "kit_window.h"
#include "media_fixture.h"

#include "dialogs/sheets.h"
#include "services/media_drafts.h"
#include "services/photo_editor_hooks.h"
#include "services/sound_editor_hooks.h"
#include "services/video_editor_hooks.h"
#include "ui/media_edit_adding_flow.h"
#include "ui/media_edit_bars.h"
#include "ui/media_edit_playback_driver.h"
#include "ui/media_edit_preview.h"
#include "ui/track_edit_sheet.h"

#include "clock.h"
#include "engine_binding.h"
#include "icon_button.h"

#include <QBuffer>
#include <QImage>
#include <QLabel>
#include <QPushButton>
#include <QTest>

#include <gtest/gtest.h>

namespace kelvo {
VideoPlaybackService* makeVideoPlaybackServiceForTesting();
AudioPlaybackService* makeAudioPlaybackServiceForTesting();

namespace {

using namespace std::chrono_literals;
using namespace kelvo::testing;

class PagePlaybackTest : public MediaTest {
 protected:
  PagePlaybackTest() {
    EngineBinding::setServiceForTesting(VideoPlaybackService::kRegistrarName, videos_.get());
    EngineBinding::setServiceForTesting(AudioPlaybackService::kRegistrarName, sounds_.get());
  }
  ~PagePlaybackTest() override {
    run(MediaDrafts::instance().clear(QStringLiteral("media_editor"), QStringLiteral("project")));
    EngineBinding::setServiceForTesting(VideoPlaybackService::kRegistrarName, nullptr);
    EngineBinding::setServiceForTesting(AudioPlaybackService::kRegistrarName, nullptr);
  }

  // The page on `clip`, once its video player is ready.
  MediaEditPage* open(const QString& clip) {
    opening_ = openMediaEditor(window_.page(), clip);
    EXPECT_TRUE(waitUntil([&] {
      page_ = qobject_cast<MediaEditPage*>(window_.top());
      return page_ != nullptr && page_->project().video && page_->playback()->videoPlayer() != nullptr;
    }, 20s));
    return page_;
  }
  MediaEditTransport* transport() const { return page_->findChild<MediaEditTransport*>(); }
  // The stopwatch moved on by `ms` in the timer's steps, each step ticked.
  void step(int ms) {
    for (int done = 0; done < ms; done += MediaEditPlayback::kTickMs) {
      nowMs_ += MediaEditPlayback::kTickMs;
      page_->playback()->tick();
    }
  }
  // The selection bar's Edit on `track`, then the sheet's way to its own
  // editor.
  void handOver(const TrackRef& track) {
    page_->rebuild([&] { page_->selection().track = track; });
    auto* bar = page_->findChild<MediaEditSelectionBar*>();
    ASSERT_NE(bar->editButton(), nullptr);
    QTest::mouseClick(bar->editButton(), Qt::LeftButton);
    TrackEditSheet* sheet = nullptr;
    ASSERT_TRUE(waitUntil([&] {
      auto* surface = qobject_cast<KelvoSheetSurface*>(window_.top());
      sheet = surface != nullptr ? qobject_cast<TrackEditSheet*>(surface->content()) : nullptr;
      return sheet != nullptr;
    }));
    ASSERT_FALSE(sheet->editorButton()->isHidden());
    QTest::mouseClick(sheet->editorButton(), Qt::LeftButton);
  }
  // Whether the stored draft names `path`.
  static bool draftNames(const QString& path) {
    const std::optional<Json> draft = run(MediaDrafts::instance().load(QStringLiteral("media_editor"), QStringLiteral("project")));
    return draft && draft->dump().find(path.toStdString()) != std::string::npos;
  }
  AudioPlayer* sound(int index) const { return page_->playback()->soundPlayer(page_->project().audio.at(index)->id); }
  static double seconds(std::chrono::microseconds at) { return double(at.count()) / 1e6; }

  std::unique_ptr<VideoPlaybackService> videos_{makeVideoPlaybackServiceForTesting()};
  std::unique_ptr<AudioPlaybackService> sounds_{makeAudioPlaybackServiceForTesting()};
  std::int64_t nowMs_ = 7'000'000;
  Clock::Override clock_{[this] { return QDateTime::fromMSecsSinceEpoch(nowMs_); }};
  KitWindow window_{{}, QSize(800, 900)};
  MediaEditPage* page_ = nullptr;
  std::optional<QCoro::Task<void>> opening_;
};

TEST_F(PagePlaybackTest, PlayJumpsTheRealPlayersOverACutAndPauseStopsThem) {
  ASSERT_NE(open(makeClip(QStringLiteral("clip.mp4"), {.seconds = 8})), nullptr);
  ASSERT_EQ(page_->project().audio.size(), 1u) << "the video's own sound";
  page_->rebuild([&] { page_->project().cuts = {{2, 5}}; });
  VideoPlayer* video = page_->playback()->videoPlayer();

  QTest::mouseClick(transport()->playButton(), Qt::LeftButton);
  ASSERT_TRUE(page_->playback()->playing());
  step(1000);
  EXPECT_NEAR(page_->view().playhead, 1, 1e-9);
  ASSERT_TRUE(waitUntil([&] { return sound(0) && sound(0)->value().playing && video->value().playing; }, 20s));
  EXPECT_EQ(video->value().volume, 0) << "the picture's player is muted; its sound plays on its own track";

  step(1000);  // 2 s: the kept cut sends everything to 5 s
  EXPECT_NEAR(page_->view().playhead, 5, 1e-9);
  EXPECT_TRUE(transport()->timeText()->text().startsWith(QStringLiteral("0:05.0")))
      << transport()->timeText()->text().toStdString();
  ASSERT_TRUE(waitUntil([&] {
    const VideoValue picture = video->value();
    const AudioValue heard = sound(0)->value();
    return picture.playing && picture.position >= 4900ms && heard.playing && heard.position >= 4900ms;
  }, 20s));

  QTest::mouseClick(transport()->playButton(), Qt::LeftButton);
  EXPECT_FALSE(page_->playback()->playing());
  EXPECT_TRUE(waitUntil([&] { return !video->value().playing && !sound(0)->value().playing; }, 20s));
  const double held = page_->view().playhead;
  step(400);
  EXPECT_EQ(page_->view().playhead, held) << "paused: the stopwatch moves nothing";
}

TEST_F(PagePlaybackTest, ASeekWhilePausedMovesThePictureAndARepeatedSoundStartsWhereItsRepetitionIs) {
  ASSERT_NE(open(makeClip(QStringLiteral("clip.mp4"), {.seconds = 8, .sound = false})), nullptr);
  auto adding = addPath(page_, makeTone(QStringLiteral("tone.wav"), 3, 440), QStringLiteral("tone.wav"));
  QPushButton* repeat = nullptr;
  ASSERT_TRUE(waitUntil([&] { return (repeat = shownButton(QStringLiteral("Extend the sound (repeat it)"))) != nullptr; }));
  QTest::mouseClick(repeat, Qt::LeftButton);
  run(std::move(adding));
  ASSERT_EQ(page_->project().audio.size(), 1u);
  ASSERT_TRUE(page_->project().audio[0]->extendedTo);
  EXPECT_NEAR(*page_->project().audio[0]->extendedTo, 8, 0.1);
  VideoPlayer* video = page_->playback()->videoPlayer();

  // +5 s while paused: the picture shows 5 s, nothing plays.
  QTest::mouseClick(transport()->forwardButton(), Qt::LeftButton);
  EXPECT_NEAR(page_->view().playhead, 5, 1e-9);
  EXPECT_FALSE(page_->playback()->playing());
  ASSERT_TRUE(waitUntil([&] { return video->value().position >= 4900ms; }, 20s));
  EXPECT_FALSE(video->value().playing);

  // Play from 5 s: the 3 s sound is 2 s into its second round.
  QTest::mouseClick(transport()->playButton(), Qt::LeftButton);
  step(40);
  ASSERT_TRUE(waitUntil([&] { return sound(0) && sound(0)->value().playing; }, 20s));
  const double startedAt = seconds(sound(0)->value().position);
  EXPECT_GE(startedAt, 1.9);
  EXPECT_LT(startedAt, 2.9);

  // The stopwatch held inside the track: at the file's end the sound starts again.
  bool nearTheEnd = false;
  ASSERT_TRUE(waitUntil([&] {
    const AudioValue heard = sound(0)->value();
    if (seconds(heard.position) > 2.5) nearTheEnd = true;
    return nearTheEnd && heard.playing && seconds(heard.position) < 1.5;
  }, 20s)) << "the sound did not repeat";
  EXPECT_TRUE(page_->playback()->playing());
}

// A sound editor answering a file of its own while it lives.
struct StandInSoundEditor {
  explicit StandInSoundEditor(QString answer) : answer(std::move(answer)) {
    SoundEditHooks::editAudioRecording = [this](QWidget*, QString path,
                                                SoundEditHooks::Keep) -> QCoro::Task<std::optional<QString>> {
      handed = path;
      std::optional<QString> edited = this->answer;  // co_return moves from what it names
      co_return edited;
    };
  }
  ~StandInSoundEditor() { SoundEditHooks::editAudioRecording = {}; }
  QString answer;
  QString handed;
};

TEST_F(PagePlaybackTest, ASoundHandedToTheSoundEditorComesBackAsItsNewFile) {
  const QString edited = makeTone(QStringLiteral("edited.wav"), 2.5, 880);
  StandInSoundEditor editor(edited);
  ASSERT_NE(open(makeClip(QStringLiteral("clip.mp4"), {.seconds = 4, .sound = false})), nullptr);
  const QString tone = makeTone(QStringLiteral("tone.wav"), 4, 440);
  run(addPath(page_, tone, QStringLiteral("tone.wav")));  // as long as the video: nothing to ask
  ASSERT_EQ(page_->project().audio.size(), 1u);
  const TrackRef song = page_->project().audio[0];
  QTest::mouseClick(transport()->playButton(), Qt::LeftButton);
  step(200);
  ASSERT_TRUE(waitUntil([&] { return sound(0) && sound(0)->value().playing; }, 20s));
  QTest::mouseClick(transport()->playButton(), Qt::LeftButton);

  handOver(song);
  ASSERT_TRUE(waitUntil([&] { return song->path == edited; }, 20s));
  EXPECT_EQ(editor.handed, tone);
  EXPECT_EQ(window_.top(), page_) << "back on the page";
  EXPECT_EQ(page_->playback()->soundPlayer(song->id), nullptr) << "the old file's player went";
  EXPECT_TRUE(page_->unsaved());
  EXPECT_TRUE(waitUntil([&] { return draftNames(edited); })) << "the draft holds the new file";

  // Played again: a new player on the new file.
  QTest::mouseClick(transport()->playButton(), Qt::LeftButton);
  step(40);
  ASSERT_TRUE(waitUntil([&] { return sound(0) && sound(0)->value().playing; }, 20s));
  EXPECT_NEAR(seconds(sound(0)->value().duration), 2.5, 0.2) << "the new file plays";
}

// The video and photo editors answering files of their own while they live.
struct StandInPictureEditors {
  StandInPictureEditors(QString video, QByteArray photo) : video(std::move(video)), photo(std::move(photo)) {
    VideoEditHooks::editVideo = [this](QWidget*, QString,
                                       VideoEditHooks::KeepEdited) -> QCoro::Task<std::optional<QString>> {
      std::optional<QString> edited = this->video;
      co_return edited;
    };
    PhotoEditHooks::editPhoto = [this](QWidget*, QByteArray, PhotoEditorConfigs, std::optional<QString>,
                                       PhotoEditHooks::Keep) -> QCoro::Task<std::optional<QByteArray>> {
      std::optional<QByteArray> edited = this->photo;
      co_return edited;
    };
  }
  ~StandInPictureEditors() {
    VideoEditHooks::editVideo = {};
    PhotoEditHooks::editPhoto = {};
  }
  QString video;
  QByteArray photo;
};

TEST_F(PagePlaybackTest, TheMainVideoAndAPhotoComeBackFromTheirEditors) {
  QImage picture(16, 16, QImage::Format_RGB32);
  picture.fill(Qt::green);
  QByteArray png;
  QBuffer buffer(&png);
  ASSERT_TRUE(buffer.open(QIODevice::WriteOnly) && picture.save(&buffer, "PNG"));
  const QString shorter = makeClip(QStringLiteral("shorter.mp4"), {.seconds = 2});
  StandInPictureEditors editors(shorter, png);
  ASSERT_NE(open(makeClip(QStringLiteral("clip.mp4"), {.seconds = 4})), nullptr);
  ASSERT_EQ(page_->project().audio.size(), 1u);
  const TrackRef main = page_->project().video;
  const TrackRef own = page_->project().audio[0];
  const QString photo = scratch.file(QStringLiteral("logo.png"));
  ASSERT_TRUE(picture.save(photo));
  TrackRef overlay = std::make_shared<EditTrack>();
  page_->rebuild([&] {
    overlay->id = page_->project().nextId();
    overlay->path = photo;
    overlay->name = QStringLiteral("logo.png");
    overlay->isStill = true;
    overlay->layer = 1;
    overlay->start = 1;
    overlay->length = 2;
    page_->project().overlays.push_back(overlay);
  });

  // The main video: the edited file, its own sound along, a player on it.
  handOver(main);
  ASSERT_TRUE(waitUntil([&] { return main->path == shorter; }, 20s));
  EXPECT_NEAR(main->length, 2, 0.1);
  EXPECT_EQ(own->path, shorter) << "the video's own sound follows it";
  ASSERT_TRUE(waitUntil([&] {
    VideoPlayer* player = page_->playback()->videoPlayer();
    return player != nullptr && std::chrono::abs(player->value().duration - 2s) < 150ms;
  }, 20s)) << "the picture plays the edited file";
  EXPECT_TRUE(waitUntil([&] { return draftNames(shorter); }));

  // The photo: its edited bytes in a file of their own, named for PNG.
  handOver(overlay);
  ASSERT_TRUE(waitUntil([&] { return overlay->path != photo; }, 20s));
  EXPECT_TRUE(overlay->path.endsWith(QStringLiteral(".png"))) << overlay->path.toStdString();
  QFile made(overlay->path);
  ASSERT_TRUE(made.open(QIODevice::ReadOnly));
  EXPECT_EQ(made.readAll(), png);
  EXPECT_EQ(overlay->start, 1);
  EXPECT_EQ(window_.top(), page_) << "back on the page";
  EXPECT_TRUE(waitUntil([&] { return draftNames(overlay->path); }));
}

}  // namespace
}  // namespace kelvo
