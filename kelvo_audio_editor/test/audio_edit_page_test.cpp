// The sound editor end to end: real FFmpeg, real files in the working
// folder, the real draft store and the engine's silent sink.
#include "audio_edit_fixture.h"

#include "audio_engine.h"
#include "media_fixture.h"
#include "named_pipe.h"
#include "services/audio_edit_texts.h"

#include "app_folders.h"
#include "engine_binding.h"
#include "kelvo/file_dialogs/file_dialogs_service.h"
#include "look/theme.h"
#include "messages/notification_bar.h"
#include "navigator.h"
#include "overlay_host.h"
#include "services/media_drafts.h"
#include "stored_drafts.h"
#include "temporary_leftovers.h"
#include "theme_controller.h"
#include "ui/sound_waveform.h"
#include "wav_bytes.h"
#include "banner_log.h"
#include "cards/fold_card.h"

#include <QAbstractButton>
#include <QApplication>
#include <QMouseEvent>
#include <QScreen>
#include <QCoreApplication>
#include <QPointer>
#include <QTemporaryDir>
#include <QTest>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QSlider>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <gtest/gtest.h>

#include <cmath>

namespace kelvo {
namespace {

using testing::run;
using testing::waitUntil;

// A 16-bit WAV at 44.1 kHz of `channels` channels, `seconds` long, each
// sample from `sample(frame, channel)`.
bool writeWav(const QString& path, int channels, int seconds, const std::function<qint16(int, int)>& sample) {
  QByteArray data;
  for (int f = 0; f < seconds * 44100; ++f) {
    for (int c = 0; c < channels; ++c) {
      const qint16 v = sample(f, c);
      data.append(reinterpret_cast<const char*>(&v), 2);
    }
  }
  QFile file(path);
  return file.open(QIODevice::WriteOnly) &&
         file.write(testing::pcmWavHeader(44100, channels, quint32(data.size())) + data) > 0;
}

qint16 hum(int frame) { return qint16(std::lround(8000 * std::sin(frame * 0.06))); }

TEST_F(AudioEditPageTest, FirstVisitAndDoneWithoutChanges) {
  AudioEditPage* page = open(sound);
  ASSERT_TRUE(page->sound());
  EXPECT_EQ(page->sound()->channels, 1);
  EXPECT_NEAR(double(page->length()), 3000, 30);
  const QString folder = AudioEditPage::workingFolderOf(sound);
  const QStringList files = filesIn(folder);
  ASSERT_EQ(files.size(), 1);
  EXPECT_TRUE(files[0].startsWith(QStringLiteral("step-")) && files[0].endsWith(QStringLiteral("-0.wav")));
  EXPECT_TRUE(page->findControl(QStringLiteral("Make mono"))->isHidden()) << "a mono sound is mono already";
  EXPECT_FALSE(page->changed());
  page->done();
  EXPECT_EQ(closedWith(), sound);
  EXPECT_FALSE(QFileInfo::exists(folder));
  EXPECT_FALSE(hasDraft());
}

// A drag across the waveform: at every step the window shows the span the
// page selected shaded, as the screen was drawn (not painted anew for the
// test), its top row above every peak.
TEST_F(AudioEditPageTest, TheWaveformShadesTheSelectionAtEveryStepOfADrag) {
  AudioEditPage* page = open(sound);
  ASSERT_TRUE(page->sound());
  auto* waveform = page->findChild<SoundWaveform*>();
  ASSERT_TRUE(waveform);
  ASSERT_TRUE(waitUntil([&] { return waveform->isVisible() && waveform->width() > 400; }));
  const int top = 1;
  // The first and last shaded columns of what the window shows now.
  const auto shadedSpan = [&]() -> std::optional<std::pair<int, int>> {
    const QPoint at = waveform->mapTo(&root, QPoint(0, 0));
    const QImage shown = root.screen()->grabWindow(root.winId()).toImage();
    const QRgb plain = shown.pixel(at.x() + waveform->width() - 12, at.y() + top);
    std::optional<std::pair<int, int>> span;
    for (int x = 12; x < waveform->width() - 12; ++x) {
      if (shown.pixel(at.x() + x, at.y() + top) == plain) continue;
      if (!span) span.emplace(x, x);
      span->second = x;
    }
    return span;
  };
  const QPoint press(60, waveform->height() / 2);
  QTest::mousePress(waveform, Qt::LeftButton, Qt::NoModifier, press);
  for (int x = 100; x <= 60 + waveform->width() / 2; x += 60) {
    const QPoint to(x, press.y());
    QMouseEvent move(QEvent::MouseMove, to, waveform->mapToGlobal(to), Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(waveform, &move);
    ASSERT_TRUE(page->selection()) << x;
    const int from = int(std::lround(waveform->xOf(page->selection()->first)));
    const int till = int(std::lround(waveform->xOf(page->selection()->second)));
    EXPECT_TRUE(waitUntil([&] {
      const auto span = shadedSpan();
      return span && std::abs(span->first - from) <= 2 && std::abs(span->second - till) <= 2;
    }, std::chrono::seconds(2)))
        << "dragged to " << x << ": shaded " << shadedSpan().value_or(std::pair{-1, -1}).first << "-"
        << shadedSpan().value_or(std::pair{-1, -1}).second << ", selected " << from << "-" << till;
  }
  QTest::mouseRelease(waveform, Qt::LeftButton, Qt::NoModifier, QPoint(60 + waveform->width() / 2, press.y()));
}

TEST_F(AudioEditPageTest, HistoryKeepsThirtyAndDropsTheRedoTail) {
  AudioEditPage* page = open(sound);
  const QString first = *page->firstWorkFile();
  for (int i = 0; i < 30; ++i) act(page, [&] { page->effect(QStringLiteral("Step"), QStringLiteral("volume=1.0")); });
  ASSERT_EQ(page->history().size(), 30);
  EXPECT_FALSE(page->history().contains(first));
  EXPECT_TRUE(QFileInfo::exists(first)) << "the first work file stays on disk";
  const QString oldest = page->history().first();
  act(page, [&] { page->effect(QStringLiteral("Step"), QStringLiteral("volume=1.0")); });
  EXPECT_EQ(page->history().size(), 30);
  EXPECT_FALSE(QFileInfo::exists(oldest)) << "each further step deletes the oldest";

  act(page, [&] { page->undo(); });
  act(page, [&] { page->undo(); });
  EXPECT_EQ(page->historyIndex(), 27);
  const QStringList redoTail = page->history().mid(28);
  act(page, [&] { page->silenceSelection(); });  // nothing selected: no step
  EXPECT_EQ(kelvo::testing::lastBanner(), "Select part of the sound first: drag across the waveform.");
  act(page, [&] { page->effect(QStringLiteral("Step"), QStringLiteral("volume=1.0")); });
  EXPECT_EQ(page->history().size(), 29);
  for (const QString& gone : redoTail) EXPECT_FALSE(QFileInfo::exists(gone));
  act(page, [&] { page->redo(); });
  EXPECT_EQ(page->historyIndex(), 28) << "nothing to redo";

  // A failed step changes nothing and says so.
  const QStringList before = page->history();
  act(page, [&] { page->effect(QStringLiteral("Step"), QStringLiteral("nosuchfilter")); });
  EXPECT_EQ(page->errorText(), "Could not change the sound.");
  EXPECT_EQ(page->history(), before);

  // Undo stops at the oldest entry kept; the sound still counts as changed.
  for (int i = 0; i < 40; ++i) act(page, [&] { page->undo(); });
  EXPECT_EQ(page->historyIndex(), 0);
  EXPECT_TRUE(page->changed());
  page->done();
  const std::optional<QString> result = closedWith();
  ASSERT_TRUE(result);
  EXPECT_TRUE(result->endsWith(QStringLiteral(".m4a")));
  EXPECT_NEAR(testing::secondsOf(*result), 3, 0.1);
  EXPECT_FALSE(QFileInfo::exists(AudioEditPage::workingFolderOf(sound)));
}

TEST_F(AudioEditPageTest, BackKeepsTheDraftAndTheNextVisitResumes) {
  AudioEditPage* page = open(sound);
  page->setSelection(MsRange{1000, 2000});
  act(page, [&] { page->copySelection(); });
  EXPECT_EQ(kelvo::testing::lastBanner(), "Copied. Paste puts it at the play line.");
  const QString clip = *page->clip();
  page->setSelection(std::nullopt);
  page->moveTo(500);
  act(page, [&] { page->paste(); });
  EXPECT_NEAR(double(page->length()), 4000, 40) << "the clip went in at the play line";
  EXPECT_EQ(page->playLine(), 500);
  page->setSpeed(1.5, true);
  const QString work = page->history().back();
  navigator->pop();  // Back
  EXPECT_FALSE(closedWith());

  // Copying twice deletes the first clip; here the next visit finds it again.
  AudioEditPage* again = open(sound);
  ASSERT_TRUE(again->sound());
  EXPECT_EQ(again->history(), QStringList{work});
  EXPECT_EQ(again->clip(), clip);
  EXPECT_EQ(again->speed(), 1.5);
  EXPECT_TRUE(again->changed());
  EXPECT_EQ(filesIn(AudioEditPage::workingFolderOf(sound)).size(), 2);
  again->setSelection(MsRange{0, 100});
  act(again, [&] { again->copySelection(); });
  EXPECT_FALSE(QFileInfo::exists(clip));
  again->setSelection(MsRange{1000, 2000});
  again->moveTo(3500);
  act(again, [&] { again->copySelection(true); });
  EXPECT_NEAR(double(again->length()), 3000, 40);
  EXPECT_EQ(again->playLine(), 1000) << "the play line goes where the cut was";
  again->setSelection(MsRange{0, again->length()});
  act(again, [&] { again->copySelection(true); });  // cut everything
  EXPECT_NEAR(double(again->length()), 100, 10);
  EXPECT_EQ(again->selection(), std::nullopt);
  again->done();
  const std::optional<QString> result = closedWith();
  ASSERT_TRUE(result);
  EXPECT_NEAR(testing::secondsOf(*result), 0.1 / 1.5, 0.05);
  EXPECT_FALSE(hasDraft());
}

TEST_F(AudioEditPageTest, ToolsPutTheirResultsWhereTheySay) {
  AudioEditPage::setNumberAskerForTesting([](QString title, double) -> QCoro::Task<std::optional<double>> {
    if (title == "Put in silence") co_return 2.5;
    if (title == "Louder or quieter") co_return 0.3;  // rounds to 0: nothing
    co_return std::nullopt;
  });
  AudioEditPage* page = open(sound);
  page->moveTo(1000);
  act(page, [&] { page->insertSilence(); });
  EXPECT_EQ(page->selection(), MsRange(1000, 3500));
  EXPECT_NEAR(double(page->length()), 5500, 40);
  const int steps = page->history().size();
  act(page, [&] { page->gain(); });
  act(page, [&] { page->speedOf(); });  // cancelled
  EXPECT_EQ(page->history().size(), steps);
  act(page, [&] { page->paste(); });
  EXPECT_EQ(kelvo::testing::lastBanner(), "Nothing copied yet: Copy or Cut first.");

  act(page, [&] { page->keepSelection(); });
  EXPECT_NEAR(double(page->length()), 2500, 30);
  EXPECT_EQ(page->playLine(), 0);
  act(page, [&] { page->fade(true); });  // the first two seconds
  AudioEditPage::setEqualizerAskerForTesting([]() -> QCoro::Task<std::optional<std::pair<double, double>>> {
    co_return std::make_pair(0.4, -0.3);  // both round to 0: nothing
  });
  const int beforeEqualizer = page->history().size();
  act(page, [&] { page->equalizer(); });
  EXPECT_EQ(page->history().size(), beforeEqualizer);
  AudioEditPage::setEqualizerAskerForTesting([]() -> QCoro::Task<std::optional<std::pair<double, double>>> {
    co_return std::make_pair(3.0, -2.0);
  });
  act(page, [&] { page->equalizer(); });
  EXPECT_TRUE(waitUntil([&] { return page->history().size() == beforeEqualizer + 1 && !page->busyText(); }));
  AudioEditPage::setEqualizerAskerForTesting({});
  act(page, [&] { page->mono(); });
  EXPECT_EQ(kelvo::testing::lastBanner(), "It is already one channel (mono).");
  AudioEditPage::setNumberAskerForTesting({});
}

TEST_F(AudioEditPageTest, PreviewPlaysTheSelectionAndFollowsTheSettings) {
  AudioEditPage* page = open(sound);
  page->setSelection(MsRange{500, 800});
  page->moveTo(600);
  page->playPause();
  EXPECT_TRUE(page->playing());
  ASSERT_TRUE(page->voice());
  EXPECT_EQ(page->appliedPitch(), 1.0);
  page->setSpeed(2, false);
  EXPECT_EQ(page->appliedPitch(), 0.5) << "keep pitch: the filter takes the speed's octave back";
  page->setKeepPitch(false);
  EXPECT_EQ(page->appliedPitch(), 1.0);
  page->setSpeed(0.5, false);
  page->setKeepPitch(true);
  page->setSemitones(12, false);
  EXPECT_EQ(page->appliedPitch(), 4.0);
  ASSERT_TRUE(waitUntil([&] { return !page->playing(); }));
  EXPECT_EQ(page->playLine(), 500) << "back to the selection's start";

  page->setSelection(std::nullopt);
  page->moveTo(page->length() - 5);
  page->setSpeed(2, false);
  page->playPause();
  EXPECT_TRUE(page->playing());
  EXPECT_LT(page->playLine(), 100) << "from the very end it starts again";
  page->playPause();
  EXPECT_FALSE(page->playing());
}

// Leaving while "Done" renders would lose the edit: Back waits for it.
TEST_F(AudioEditPageTest, BackIsRefusedWhileDoneSaves) {
  AudioEditPage* page = open(sound);
  page->setVolume(2, true);
  page->done();
  ASSERT_EQ(page->busyText(), QString::fromUtf8("Saving…"));
  EXPECT_FALSE(run(navigator->maybePop()));
  const std::optional<QString> result = closedWith();
  ASSERT_TRUE(result);
  EXPECT_TRUE(QFileInfo::exists(*result));
}

// Done pressed while a step is still being applied is not lost: it shows
// that it waits, then finishes with the step in the sound, or, when the
// step fails, leaves the page with the failure's text.
TEST_F(AudioEditPageTest, DoneDuringAStepWaitsForItThenFinishesOrSaysWhyNot) {
  AudioEditPage::setNumberAskerForTesting([](QString, double) -> QCoro::Task<std::optional<double>> { co_return 2.5; });
  AudioEditPage* page = open(sound);
  QPushButton* done = nullptr;
  for (QPushButton* button : page->findChildren<QPushButton*>())
    if (button->text() == "Done") done = button;
  ASSERT_NE(done, nullptr);
  testing::CountingRunner runner;
  const auto pressDoneDuringTheStep = [&] {
    ASSERT_TRUE(waitUntil([&] { return runner.held() == 1; })) << "the step's FFmpeg job did not end";
    ASSERT_TRUE(page->busyText());
    ASSERT_TRUE(done->isEnabled());
    QTest::mouseClick(done, Qt::LeftButton);
    EXPECT_TRUE(page->doneWaiting());
    EXPECT_FALSE(done->isEnabled());
    EXPECT_TRUE(page->busyText()) << "no busy sign while Done waits";
  };

  runner.hold();
  page->effect(QStringLiteral("Step"), QStringLiteral("volume=nonsense"));
  pressDoneDuringTheStep();
  runner.release();
  ASSERT_TRUE(waitUntil([&] { return !page->busyText(); }));
  EXPECT_EQ(navigator->current()->content(), page);
  EXPECT_EQ(page->errorText(), QStringLiteral("Could not change the sound."));
  EXPECT_FALSE(page->doneWaiting());
  EXPECT_TRUE(done->isEnabled());

  runner.hold();
  page->moveTo(1000);
  page->insertSilence();
  pressDoneDuringTheStep();
  runner.release();
  ASSERT_TRUE(waitUntil([&] { return navigator->current()->content() != page; })) << "Done did not finish";
  const std::optional<QString> result = closedWith();
  ASSERT_TRUE(result);
  EXPECT_TRUE(result->endsWith(QStringLiteral(".m4a")));
  EXPECT_NEAR(testing::secondsOf(*result), 5.5, 0.1) << "the step is in the sound";
  EXPECT_FALSE(hasDraft());
  AudioEditPage::setNumberAskerForTesting({});
}

TEST_F(AudioEditPageTest, DraftPathsOutsideTheWorkingFolderAreIgnored) {
  const QString outside = makeTone(QStringLiteral("outside.wav"), 1, 300);
  Json draft = Json::object();
  draft["work"] = outside.toStdString();
  draft["clip"] = outside.toStdString();
  draft["volume"] = 2;
  MediaDrafts::instance().save(QStringLiteral("audio_edit"), sound, draft);
  AudioEditPage* page = open(sound);
  ASSERT_TRUE(page->sound());
  EXPECT_NE(page->history().front(), outside);
  EXPECT_FALSE(page->clip());
  EXPECT_EQ(page->volume(), 2) << "the stored settings still apply";
  EXPECT_TRUE(QFileInfo::exists(outside));
}

// A step that ends after the page went changes nothing the next visit sees.
// A page that closes ends its jobs: the step's FFmpeg is ended with it,
// and what the step left is cleaned at the next visit.
TEST_F(AudioEditPageTest, WorkUnderWayWhenThePageGoesIsEndedAndDropped) {
  AudioEditPage* page = open(sound);
  const QString first = page->history().front();
  page->setVolume(1.5, true);  // a draft on the first working file
  {
    testing::FakeFfmpeg slow("#!/bin/sh\ncase \"$*\" in *volume=0.5*) exec sleep 600;; esac\nexec /usr/bin/ffmpeg \"$@\"\n");
    page->effect(QStringLiteral("Step"), QStringLiteral("volume=0.5"));
    ASSERT_TRUE(waitUntil([] { return testing::childPrograms().contains(QStringLiteral("sleep")); }));
  }
  const QPointer<AudioEditPage> gone = page;
  EXPECT_TRUE(run(navigator->maybePop())) << "the page may be left while a step runs";
  EXPECT_FALSE(closedWith());
  // The page goes as the program's event loop would let it go.
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  ASSERT_FALSE(gone);
  EXPECT_TRUE(waitUntil([] { return testing::childPrograms().isEmpty(); }))
      << "left behind: " << testing::childPrograms().join(' ').toStdString();
  const QString folder = AudioEditPage::workingFolderOf(sound);
  AudioEditPage* again = open(sound);
  ASSERT_TRUE(again->sound());
  EXPECT_EQ(again->history(), QStringList{first});
  EXPECT_EQ(filesIn(folder), QStringList{QFileInfo(first).fileName()}) << "what was left is cleaned";
}

// A named pipe under a sound's name would hold FFprobe and FFmpeg for good:
// it is refused at once with a sentence, no FFmpeg is left, and Back leaves.
TEST_F(AudioEditPageTest, ANamedPipeInTheSoundsPlaceIsRefusedAtOnceAndThePageLeaves) {
  testing::NamedPipe pipe(scratch.file(QStringLiteral("Pipe.m4a")));
  ASSERT_TRUE(pipe.made());
  AudioEditPage* page = open(pipe.path());
  EXPECT_EQ(page->errorText(), QStringLiteral("Could not open the sound: \"Pipe.m4a\" is not a file: a folder, a pipe "
                                              "or a device is in its place."));
  EXPECT_FALSE(page->sound());
  EXPECT_TRUE(testing::childPrograms().isEmpty()) << testing::childPrograms().join(' ').toStdString();
  EXPECT_FALSE(testing::waitsOnAPipe());
  EXPECT_TRUE(run(navigator->maybePop()));
  EXPECT_FALSE(closedWith());
}

// The file dialog as the page sees it: it answers `chosen` and keeps what it
// was asked.
class ChosenFile final : public FileDialogs {
 public:
  explicit ChosenFile(std::optional<QString> chosen) : chosen_(std::move(chosen)) {
    EngineBinding::setServiceForTesting(kRegistrarName, static_cast<FileDialogs*>(this));
  }
  ~ChosenFile() override { EngineBinding::setServiceForTesting(kRegistrarName, nullptr); }
  QCoro::Task<std::optional<QString>> saveLocation(QString) override { co_return std::nullopt; }
  QCoro::Task<std::optional<QString>> openLocation(QString, QStringList filters) override {
    asked = filters;
    co_return chosen_;
  }
  QStringList asked;

 private:
  std::optional<QString> chosen_;
};

TEST_F(AudioEditPageTest, AddASoundReplacesTheSelectionWithTheChosenFile) {
  const QString other = makeTone(QStringLiteral("other.mp3"), 1, 880);
  AudioEditPage* page = open(sound);
  {
    ChosenFile cancelled(std::nullopt);
    act(page, [&] { page->addSound(); });
    EXPECT_EQ(page->history().size(), 1);
    EXPECT_EQ(cancelled.asked, QStringList{"Sounds (*.m4a *.mp3 *.aac *.wav *.ogg *.opus *.flac *.mp4)"});
  }
  ChosenFile dialog(other);
  page->setSelection(MsRange{1000, 2500});
  act(page, [&] { page->addSound(); });
  ASSERT_TRUE(waitUntil([&] { return page->history().size() == 2 && !page->busyText(); }));
  EXPECT_NEAR(double(page->length()), 2500, 40) << "1.5 s replaced by 1 s";
  EXPECT_EQ(page->playLine(), 1000);
  EXPECT_EQ(page->selection(), std::nullopt);
}

// A working file that cannot be shown leaves no source to play and the
// history where it was.
TEST_F(AudioEditPageTest, AFailedLoadLeavesNothingToPlayAndTheHistoryInPlace) {
  AudioEditPage* page = open(sound);
  act(page, [&] { page->effect(QStringLiteral("Step"), QStringLiteral("volume=1.0")); });
  ASSERT_EQ(page->historyIndex(), 1);
  QFile damaged(page->history().front());
  ASSERT_TRUE(damaged.open(QIODevice::WriteOnly | QIODevice::Truncate));
  damaged.write("RIFF");
  damaged.close();
  act(page, [&] { page->undo(); });
  EXPECT_EQ(page->errorText(), "Not a WAV file.");
  EXPECT_EQ(page->historyIndex(), 1);
  EXPECT_FALSE(page->source());
  page->playPause();
  EXPECT_FALSE(page->playing());
  EXPECT_FALSE(page->voice());
  act(page, [&] { page->effect(QStringLiteral("Step"), QStringLiteral("volume=1.0")); });
  EXPECT_TRUE(page->source()) << "the next step plays again";
}

// A draft with no working file (an older form) may carry a selection, cut
// to the sound; one that lies beyond the sound is none.
TEST_F(AudioEditPageTest, ADraftWithoutWorkRestoresItsSelection) {
  struct Case {
    const char* draft;
    std::optional<std::int64_t> start;  // the end is the sound's
  };
  for (const Case& each : {Case{R"({"start":500.4,"end":9000})", 500}, Case{R"({"start":100,"end":1e300})", 100},
                           Case{R"({"start":1e18,"end":2e18})", std::nullopt}}) {
    SCOPED_TRACE(each.draft);
    MediaDrafts::instance().save(QStringLiteral("audio_edit"), sound, Json::parse(each.draft));
    AudioEditPage* page = open(sound);
    ASSERT_TRUE(page->sound());
    if (each.start) {
      EXPECT_EQ(page->selection(), MsRange(*each.start, page->length()));
    } else {
      EXPECT_FALSE(page->selection());
    }
    navigator->pop();  // Back: the next case's draft takes this one's place
    closedWith();
  }
}

// The number dialog over the page: its line follows the slider, Apply
// answers the value and Cancel nothing.
TEST_F(AudioEditPageTest, TheSilenceDialogAsksForSeconds) {
  AudioEditPage* page = open(sound);
  page->moveTo(0);
  page->insertSilence();
  QSlider* slider = nullptr;
  ASSERT_TRUE(waitUntil([&] { return (slider = root.findChild<QSlider*>(QStringLiteral("number"))) != nullptr; }));
  slider->setValue(3);  // 0.5 + 3 × 0.5
  bool lineShown = false;
  for (QLabel* label : root.findChildren<QLabel*>())
    lineShown = lineShown || label->text() == "Seconds of silence at the play line: 2.0 s";
  EXPECT_TRUE(lineShown);
  QPushButton* apply = testing::shownButton(QStringLiteral("Apply"));
  ASSERT_TRUE(apply);
  apply->click();
  ASSERT_TRUE(waitUntil([&] { return page->history().size() == 2 && !page->busyText(); }));
  EXPECT_EQ(page->selection(), MsRange(0, 2000));

  page->insertSilence();
  ASSERT_TRUE(waitUntil([&] { return testing::shownButton(QStringLiteral("Cancel")) != nullptr; }));
  testing::shownButton(QStringLiteral("Cancel"))->click();
  ASSERT_TRUE(waitUntil([&] { return testing::shownButton(QStringLiteral("Cancel")) == nullptr; }));
  EXPECT_EQ(page->history().size(), 2);
}

// The words of a failed write in a sound's name or title are FFmpeg's
// only in its log's listing of the file: such a sound opens as any other.
TEST_F(AudioEditPageTest, ASoundNamedOrTaggedWithWriteErrorWordsOpens) {
  QStringList sounds;
  for (const QString& phrase :
       {QStringLiteral("Error writing practice"), QStringLiteral("No space left on device"), QStringLiteral("File too large")}) {
    sounds.append(makeTone(phrase + QStringLiteral(".m4a"), 2, 440));
    const QString tagged = scratch.file(QStringLiteral("tagged %1.m4a").arg(sounds.size()));
    ASSERT_TRUE(ffmpeg({QStringLiteral("-y"), QStringLiteral("-i"), sound, QStringLiteral("-c"), QStringLiteral("copy"),
                        QStringLiteral("-metadata"), QStringLiteral("title=") + phrase, tagged}));
    sounds.append(tagged);
  }
  for (const QString& path : sounds) {
    SCOPED_TRACE(path.toStdString());
    AudioEditPage* page = open(path);
    EXPECT_TRUE(page->sound());
    EXPECT_EQ(page->errorText(), std::nullopt);
    navigator->pop();
    closedWith();
  }
}

TEST_F(AudioEditPageTest, AFileThatCannotBeOpenedSaysSo) {
  AudioEditPage* page = open(scratch.file(QStringLiteral("missing.m4a")));
  EXPECT_EQ(page->errorText(), "Could not open the sound: Could not open the recording to play.");
  EXPECT_FALSE(page->source());
  page->playPause();
  EXPECT_FALSE(page->playing());
}

}  // namespace
}  // namespace kelvo

namespace kelvo {
namespace {

// Done stores the result before the draft and the working files go: a keep
// that fails leaves the edit as it was, says why and can be tried again; a
// keep that works leaves neither draft nor working folder nor the rendered
// file in the temporary folder.
TEST_F(AudioEditPageTest, DoneKeepsTheResultBeforeItLetsTheDraftGo) {
  auto seen = std::make_shared<KeepSeen>();
  seen->failing = true;
  AudioEditPage* page = open(sound, [seen, s = sound](QString path) { return noteKeep(seen, s, std::move(path)); });
  ASSERT_TRUE(page->sound());
  page->setVolume(2, true);
  const QString folder = AudioEditPage::workingFolderOf(sound);
  act(page, [&] { page->done(); });
  ASSERT_EQ(seen->calls, 1);
  EXPECT_NEAR(seen->seconds, 3, 0.1) << "the keep was handed the whole render";
  EXPECT_TRUE(seen->draftThere && seen->folderThere) << "the draft went before the result was kept";
  EXPECT_EQ(page->errorText(), "Could not keep the edited sound: The disk is full.");
  EXPECT_EQ(navigator->current()->content(), page) << "the page stays";
  EXPECT_TRUE(hasDraft());
  EXPECT_EQ(filesIn(folder).size(), 1);
  EXPECT_FALSE(QFileInfo::exists(seen->path)) << "the render that was not kept stays in the temporary folder";

  seen->failing = false;
  page->done();
  const std::optional<QString> result = closedWith();
  ASSERT_TRUE(result);
  EXPECT_EQ(seen->calls, 2);
  EXPECT_TRUE(seen->draftThere && seen->folderThere);
  EXPECT_FALSE(hasDraft());
  EXPECT_FALSE(QFileInfo::exists(folder));
  EXPECT_FALSE(QFileInfo::exists(*result)) << "the kept file stays in the temporary folder";
}

TEST_F(AudioEditPageTest, ASoundAtARateNoRecordingHasIsRefused) {
  // Ten seconds at 1 Hz: as a working copy at 44.1 kHz it would take 0.9 GB.
  const QString odd = scratch.file(QStringLiteral("odd.wav"));
  {
    QFile file(odd);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(testing::pcmWavHeader(1, 1, 20) + QByteArray(20, '\x10'));
  }
  AudioEditPage* page = open(odd);
  EXPECT_FALSE(page->sound());
  EXPECT_EQ(page->errorText(), "This sound cannot be opened.");
  EXPECT_FALSE(QFileInfo::exists(AudioEditPage::workingFolderOf(odd)));
}

// A 5.1 sound, as the media editor hands one over, opens with its six
// channels and its preview plays.
TEST_F(AudioEditPageTest, ASixChannelSoundOpensAndPlays) {
  const QString surround = scratch.file(QStringLiteral("surround.wav"));
  ASSERT_TRUE(writeWav(surround, 6, 2, [](int f, int c) { return c == 2 ? hum(f) : qint16(0); }));
  AudioEditPage* page = open(surround);
  ASSERT_TRUE(page->sound()) << page->errorText().value_or(QString()).toStdString();
  EXPECT_EQ(page->sound()->channels, 6);
  EXPECT_NEAR(double(page->length()), 2000, 30);
  page->playPause();
  ASSERT_TRUE(page->playing());
  EXPECT_TRUE(waitUntil([&] { return page->playLine() > 300; })) << "the preview does not move";
  page->playPause();
}

// The Effects card open from the last visit shows "Make mono" only once the
// stereo sound has loaded: the tools' rows make room for it, so no tool
// lies over another and a click on "Fade in" fades, keeping both channels.
TEST_F(AudioEditPageTest, TheMonoToolAppearingInAnOpenEffectsCardCoversNoOtherTool) {
  const QString effects = QStringLiteral("audio_edit.tools.effects");
  const bool wasOpen = KelvoFolds::isOpen(effects);
  run(KelvoFolds::set(effects, true));
  const QString stereo = scratch.file(QStringLiteral("stereo.wav"));
  ASSERT_TRUE(writeWav(stereo, 2, 3, [](int f, int) { return hum(f); }));
  AudioEditPage* page = open(stereo);
  ASSERT_TRUE(page->sound()) << page->errorText().value_or(QString()).toStdString();
  ASSERT_EQ(page->sound()->channels, 2);
  auto* fadeIn = page->findChild<QPushButton*>(QStringLiteral("Fade in"));
  auto* mono = page->findChild<QPushButton*>(QStringLiteral("Make mono"));
  ASSERT_TRUE(fadeIn && mono);
  ASSERT_TRUE(waitUntil([&] { return mono->isVisible(); }));
  QCoreApplication::processEvents();
  std::vector<QPushButton*> shown;
  for (QPushButton* tool : fadeIn->parentWidget()->findChildren<QPushButton*>())
    if (tool->isVisible()) shown.push_back(tool);
  ASSERT_GT(shown.size(), 10u);
  for (std::size_t i = 0; i < shown.size(); ++i)
    for (std::size_t j = i + 1; j < shown.size(); ++j)
      EXPECT_FALSE(shown[i]->geometry().intersects(shown[j]->geometry()))
          << shown[i]->text().toStdString() << " lies over " << shown[j]->text().toStdString();
  for (QWidget* up = fadeIn->parentWidget(); up; up = up->parentWidget())
    if (auto* scroll = qobject_cast<QScrollArea*>(up)) scroll->ensureWidgetVisible(fadeIn);
  QCoreApplication::processEvents();
  // Where the user clicks, whatever lies there.
  QWidget* window = fadeIn->window();
  const QPoint at = fadeIn->mapTo(window, fadeIn->rect().center());
  QWidget* hit = window->childAt(at);
  ASSERT_TRUE(hit);
  const int steps = page->history().size();
  QTest::mouseClick(hit, Qt::LeftButton, {}, hit->mapFrom(window, at));
  EXPECT_TRUE(waitUntil([&] { return page->history().size() == steps + 1 && !page->busyText(); }));
  EXPECT_EQ(page->sound()->channels, 2) << "the click made the sound mono";
  run(KelvoFolds::set(effects, wasOpen));
}

// The working copy is written in the working folder itself: a temporary
// folder on another file system (tmpfs), here one that takes no files at
// all, is never the way through, so no copy of the sound is made after.
TEST_F(AudioEditPageTest, TheWorkingCopyNeverPassesThroughTheTemporaryFolder) {
  if (!QFileInfo(QStringLiteral("/dev/shm")).isWritable()) GTEST_SKIP() << "no tmpfs at /dev/shm";
  QTemporaryDir elsewhere(QStringLiteral("/dev/shm/kelvo-sound-XXXXXX"));
  ASSERT_TRUE(elsewhere.isValid());
  QFile blocker(elsewhere.filePath(QStringLiteral("camera")));  // where the media service writes
  ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
  blocker.close();
  const QByteArray before = qgetenv("TMPDIR");
  qputenv("TMPDIR", elsewhere.path().toUtf8());
  AudioEditPage* page = open(sound);
  qputenv("TMPDIR", before);
  ASSERT_TRUE(page->sound()) << page->errorText().value_or(QString()).toStdString();
  EXPECT_EQ(QFileInfo(page->history().front()).absolutePath(),
            QFileInfo(AudioEditPage::workingFolderOf(sound)).absoluteFilePath());
}

// A visit that stored no draft leaves no working copy behind; one that did
// keeps it for the next visit.
TEST_F(AudioEditPageTest, BackWithoutADraftTakesTheWorkingFolderWithIt) {
  const QString folder = AudioEditPage::workingFolderOf(sound);
  for (const bool drafted : {false, true}) {
    SCOPED_TRACE(drafted ? "with a draft" : "without a draft");
    AudioEditPage* page = open(sound);
    ASSERT_TRUE(page->sound());
    if (drafted) page->setSpeed(1.5, true);
    navigator->pop();
    EXPECT_FALSE(closedWith());
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    if (drafted) {
      EXPECT_TRUE(QFileInfo::exists(folder));
    } else {
      EXPECT_TRUE(waitUntil([&] { return !QFileInfo::exists(folder); }));
    }
  }
}

// A stored draft the editor cannot use, of any shape or version, is kept
// aside as it was and told; the sound opens fresh and its next step is
// stored in its place.
TEST_F(AudioEditPageTest, ADraftItCannotUseIsKeptAsideToldAndTheNextStepStored) {
  for (const auto& [name, bytes] : testing::unusableDrafts(Json{{"work", nullptr}, {"volume", 1.5}})) {
    SCOPED_TRACE(name);
    const QString file = testing::placeDraft(QStringLiteral("audio_edit"), sound, bytes);
    AudioEditPage* page = open(sound);
    ASSERT_TRUE(page->sound());
    ASSERT_TRUE(waitUntil([&] { return testing::keptCopiesOf(file).size() == 1; }));
    const QString copy = testing::keptCopiesOf(file).front();
    EXPECT_TRUE(waitUntil([&] {
      return kelvo::testing::lastBanner().value_or(QString()).contains(testing::keptAsideNotice(copy));
    })) << kelvo::testing::lastBanner().value_or(QString()).toStdString();
    EXPECT_EQ(page->volume(), 1);
    act(page, [&] { page->effect(QStringLiteral("Louder"), QStringLiteral("volume=2.0")); });
    ASSERT_TRUE(waitUntil([&] {
      // Once the mark holds the sound's fingerprint, nothing more is written.
      const std::optional<Json> stored = parseJson(testing::bytesOf(file).toStdString());
      return stored && (*stored)["work"].is_string() && (*stored)["source"].contains("content");
    }));
    EXPECT_EQ(testing::bytesOf(copy), bytes);
    QFile::remove(copy);
    navigator->pop();
    EXPECT_FALSE(closedWith());
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  }
}

// The stored draft file that names `folder`, once it is on disk.
QString draftFileNaming(const QString& folder) {
  const QString drafts = AppFolders::join(AppFolders::applicationSupport(), QStringLiteral("drafts"));
  QString found;
  const bool there = waitUntil([&] {
    for (const QFileInfo& draft : QDir(drafts).entryInfoList({QStringLiteral("*.json")}, QDir::Files)) {
      QFile file(draft.absoluteFilePath());
      if (file.open(QIODevice::ReadOnly) && file.readAll().contains(folder.toUtf8())) found = draft.absoluteFilePath();
    }
    return !found.isEmpty();
  });
  EXPECT_TRUE(there) << "no stored draft names " << folder.toStdString();
  return found;
}

// Killed in Done after the roll kept the result in the sound's place: the
// draft and both working files are left. The next start lets them go.
TEST_F(AudioEditPageTest, ADoneCutOffAfterTheSoundWasReplacedLeavesNothingAfterTheNextStart) {
  AudioEditPage* page = open(sound);
  ASSERT_TRUE(page->sound());
  act(page, [&] { page->effect(QStringLiteral("Louder"), QStringLiteral("volume=2.0")); });
  const QString folder = AudioEditPage::workingFolderOf(sound);
  EXPECT_EQ(filesIn(folder).size(), 2);
  const QString draft = draftFileNaming(folder);
  ASSERT_FALSE(draft.isEmpty());
  navigator->pop();  // what a kill leaves: the draft and the working folder
  EXPECT_FALSE(closedWith());
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  ASSERT_TRUE(QFileInfo::exists(folder));
  makeTone(QStringLiteral("REC 1.m4a"), 2, 660);  // the kept result, under the sound's own name

  const QString support = AppFolders::applicationSupport();
  removeOldWorkFolders(AppFolders::join(support, QStringLiteral("audio_edit")),
                       AppFolders::join(support, QStringLiteral("drafts")),
                       QDateTime::currentDateTimeUtc().addMSecs(1));
  EXPECT_FALSE(QFileInfo::exists(draft));
  EXPECT_FALSE(QFileInfo::exists(folder));
}

// Opened on the replaced sound before the start's cleaning came to it, the
// editor edits the sound that is there, not the draft's.
TEST_F(AudioEditPageTest, ADraftOfTheSoundBeforeItWasReplacedIsNotResumed) {
  AudioEditPage* page = open(sound);
  ASSERT_TRUE(page->sound());
  page->setSpeed(1.5, true);
  act(page, [&] { page->effect(QStringLiteral("Louder"), QStringLiteral("volume=2.0")); });
  const QString stale = page->history().back();
  ASSERT_FALSE(draftFileNaming(AudioEditPage::workingFolderOf(sound)).isEmpty());
  navigator->pop();
  EXPECT_FALSE(closedWith());
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  makeTone(QStringLiteral("REC 1.m4a"), 2, 660);

  AudioEditPage* again = open(sound);
  ASSERT_TRUE(again->sound());
  EXPECT_NE(again->history().front(), stale);
  EXPECT_NEAR(double(again->length()), 2000, 30) << "the sound that is there now";
  EXPECT_EQ(again->speed(), 1) << "the settings were the other sound's";
  EXPECT_FALSE(again->changed());
}

// A sound device that goes away while the preview plays stops it and says so.
TEST_F(AudioEditPageTest, AnOutputThatGoesAwayStopsThePreviewWithAMessage) {
  AudioEditPage* page = open(sound);
  page->playPause();
  ASSERT_TRUE(page->playing());
  emit AudioEngine::instance().notices().outputLost();
  EXPECT_FALSE(page->playing());
  EXPECT_EQ(kelvo::testing::lastBanner(), "The sound output went away, so the preview stopped.");
}

}  // namespace
}  // namespace kelvo
