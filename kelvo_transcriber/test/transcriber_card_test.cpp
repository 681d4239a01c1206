// The Transcriber card and the microphone test on real widgets offscreen:
// the card's states around the model's copy and FFmpeg, its switches and
// language, and the test dialog without a microphone, with a recorder fed a
// spoken WAV, and closed while it records.
#include "ui/transcriber_card.h"

#include "app_folders.h"
#include "background.h"
#include "cards/fold_card.h"
#include "cards/step_slider.h"
#include "controls/pop_button.h"
#include "ink_contrast.h"
#include "kit_window.h"
#include "services/kelvo_transcriber.h"
#include "services/transcription.h"
#include "switch_button.h"
#include "transcriber_fixture.h"
#include "ui/whisper_test_dialog.h"
#include "ui/camera_settings_page.h"
#include "ui/settings_card_hooks.h"

#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QAudioDevice>
#include <QLabel>
#include <QMediaDevices>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QSlider>
#include <QWheelEvent>
#include <QTest>

#include <gtest/gtest.h>

namespace kelvo {
AudioRecorderService* makeAudioRecorderServiceForTesting();

namespace {

using namespace std::chrono_literals;

// The visible widget of type W under `root` that `matches`, now, or null.
template <class W>
W* visible(QWidget* root, const std::function<bool(W*)>& matches) {
  for (W* widget : root->findChildren<W*>()) {
    if (widget->isVisible() && matches(widget)) return widget;
  }
  return nullptr;
}

// The same, waited for: a rebuilt widget shows on the next turn of the
// event loop.
template <class W>
W* shown(QWidget* root, const std::function<bool(W*)>& matches) {
  W* found = nullptr;
  testing::waitUntil([&] { return (found = visible<W>(root, matches)) != nullptr; }, 2s);
  return found;
}

QLabel* shownLabel(QWidget* root, const QString& text) {
  return shown<QLabel>(root, [&](QLabel* label) { return label->text() == text; });
}

QPushButton* button(QWidget* root, const QString& text) {
  return shown<QPushButton>(root, [&](QPushButton* b) { return b->text() == text; });
}

Switch* shownSwitch(QWidget* root, const QString& name) {
  return shown<Switch>(root, [&](Switch* s) { return s->objectName() == name; });
}

class CardTest : public testing::TranscriberTest {
 protected:
  void SetUp() override {
    TranscriberTest::SetUp();
    KelvoFolds::resetForTesting(nullptr);
    testing::run(KelvoFolds::set("camera.settings.transcriber", true));
  }
  // The card on a page of a window.
  TranscriberCard* showCard() {
    window = std::make_unique<testing::KitWindow>([] { return new TranscriberCard(); });
    return window->page()->findChild<TranscriberCard*>() ? window->page()->findChild<TranscriberCard*>()
                                                         : qobject_cast<TranscriberCard*>(window->page());
  }

  std::unique_ptr<testing::KitWindow> window;
};

// The application without the model: the card says so once, offers no
// getting ready, and claims nothing about a model it does not carry.
TEST_F(CardTest, WithoutTheModelInTheAppItSaysSoOnce) {
  TranscriberCard* card = showCard();
  ASSERT_NE(card, nullptr);
  // Nothing can be turned before the settings are read.
  for (Switch* toggle : card->findChildren<Switch*>()) EXPECT_FALSE(toggle->isEnabled());
  ASSERT_TRUE(testing::waitUntil([&] { return card->loaded(); }));
  EXPECT_FALSE(card->installed());
  // Where the file goes, as there is nothing to get ready.
  ASSERT_NE(shownLabel(card, WhisperTranscriber::instance().whereTheModelGoes()), nullptr);
  int saying = 0;
  for (QLabel* label : card->findChildren<QLabel*>()) {
    if (!label->isVisible()) continue;
    if (label->text().contains(QStringLiteral("not in this app"))) ++saying;
    EXPECT_FALSE(label->text().contains(QStringLiteral("built into the app"))) << label->text().toStdString();
    EXPECT_FALSE(label->text().contains(QStringLiteral("Get it ready"))) << label->text().toStdString();
  }
  EXPECT_EQ(saying, 1);
  EXPECT_EQ(visible<PopButton>(card, [](PopButton*) { return true; }), nullptr);
  EXPECT_FALSE(button(card, "Test the transcriber")->isEnabled());
  // Folded, its summary says it in place of getting ready.
  card->fold()->panel()->setOpen(false);
  EXPECT_TRUE(testing::waitUntil([&] { return card->fold()->panel()->summaryText() == "base model, not in this app"; }))
      << card->fold()->panel()->summaryText().toStdString();
}

// Shown in one theme and switched to the other, every text of the card
// takes the new theme's colours and reads.
TEST_F(CardTest, ASwitchOfTheThemeWhileShownLeavesEveryTextReadable) {
  struct Reset {
    ~Reset() { ThemeController::instance().setBrightness(Brightness::Light, false); }
  } reset;
  for (Brightness opened : {Brightness::Light, Brightness::Dark}) {
    ThemeController::instance().setBrightness(opened, false);
    TranscriberCard* card = showCard();
    ASSERT_NE(card, nullptr);
    ASSERT_TRUE(testing::waitUntil([&] { return card->loaded(); }));
    QCoreApplication::processEvents();
    const Brightness other = opened == Brightness::Light ? Brightness::Dark : Brightness::Light;
    ThemeController::instance().setBrightness(other, false);
    QCoreApplication::processEvents();
    int read = 0;
    const QStringList faint = testing::faintTexts(&window->root, 3.0, &read);
    EXPECT_GT(read, 5);
    EXPECT_TRUE(faint.isEmpty()) << (other == Brightness::Dark ? "dark:\n" : "light:\n")
                                 << faint.join(QLatin1Char('\n')).toStdString();
    window.reset();
  }
}

TEST_F(CardTest, ItJoinsTheStartUpCopyAndIsReadyWhenItEnds) {
  putAsset(2'000'000);
  auto startUp = WhisperTranscriber::instance().installModel(TranscriptionModel::base);
  ASSERT_TRUE(WhisperTranscriber::instance().isInstalling(TranscriptionModel::base));
  TranscriberCard* card = showCard();
  // The settings' read ends on the next turn, while the copy still runs on its worker.
  ASSERT_TRUE(testing::waitUntil([&] { return card->loaded(); }));
  // While it runs, and before its file is in place, the card says so. The
  // copy may end at any turn of the loop, so what is shown is read in one
  // go, between two turns.
  const auto copying = [&] { return card->gettingReady() && !card->installed(); };
  bool toldGettingReady = false;
  (void)testing::waitUntil([&] {
    if (!copying()) return true;
    PopButton* pop = visible<PopButton>(card, [](PopButton*) { return true; });
    QLabel* progress =
        visible<QLabel>(card, [](QLabel* label) { return label->text() == "Downloading… 0 of 60 MB"; });
    if (pop == nullptr || progress == nullptr) return false;
    toldGettingReady = pop->label()->text() == "Getting the transcriber ready…" && !pop->isActive();
    return true;
  });
  if (copying()) {
    EXPECT_TRUE(toldGettingReady);
  }
  testing::run(std::move(startUp));
  ASSERT_TRUE(testing::waitUntil([&] { return card->installed() && !card->gettingReady(); }));
  EXPECT_NE(shownLabel(card, "Built into the app, ready"), nullptr);
  // The same rebuild that shows "ready" hid the button.
  for (PopButton* pop : card->findChildren<PopButton*>()) EXPECT_FALSE(pop->isVisible());
  EXPECT_TRUE(button(card, "Test the transcriber")->isEnabled());
}

TEST_F(CardTest, WithoutFfmpegItIsReadyButCannotTest) {
  installRandomModel();
  const QByteArray path = qgetenv("PATH");
  qputenv("PATH", scratch.path().toUtf8());
  TranscriberCard* card = showCard();
  const bool loaded = testing::waitUntil([&] { return card->loaded() && card->problem().has_value(); });
  qputenv("PATH", path);
  ASSERT_TRUE(loaded);
  EXPECT_NE(shownLabel(card, "Built into the app, ready"), nullptr);
  QLabel* problem = shownLabel(card, *card->problem());
  ASSERT_NE(problem, nullptr);
  EXPECT_TRUE(problem->text().startsWith("ffmpeg was not found on PATH."));
  EXPECT_FALSE(button(card, "Test the transcriber")->isEnabled());
}

TEST_F(CardTest, TheSwitchesAndTheLanguageSetTheSettings) {
  installRandomModel();
  TranscriberCard* card = showCard();
  ASSERT_TRUE(testing::waitUntil([&] { return card->loaded(); }));
  Switch* videos = shownSwitch(card, "Transcribe video notes");
  ASSERT_NE(videos, nullptr);
  EXPECT_TRUE(videos->isEnabled());
  EXPECT_TRUE(videos->isChecked());
  QTest::mouseClick(videos, Qt::LeftButton);
  EXPECT_FALSE(TranscriptionSettings::instance().videos());
  EXPECT_TRUE(TranscriptionSettings::instance().voiceNotes());
  Switch* rebuilt = shown<Switch>(card, [&](Switch* s) { return s->objectName() == "Transcribe video notes" && s != videos; });
  ASSERT_NE(rebuilt, nullptr);
  EXPECT_FALSE(rebuilt->isChecked());

  auto* language = card->findChild<QComboBox*>("language-auto");
  ASSERT_NE(language, nullptr);
  EXPECT_EQ(language->count(), 14);
  EXPECT_EQ(language->currentText(), "Let the transcriber tell");
  emit language->activated(4);
  EXPECT_EQ(TranscriptionSettings::instance().language(), "de");
  ASSERT_TRUE(testing::waitUntil([&] { return card->findChild<QComboBox*>("language-de") != nullptr; }));
  EXPECT_EQ(card->findChild<QComboBox*>("language-de")->currentText(), "German");
  TranscriptionSettings::instance().setLanguage("auto");
  TranscriptionSettings::instance().setVideos(true);
}

// A wheel turn sent to `target` at its middle; `down` scrolls down.
void turnWheel(QWidget* target, bool down) {
  const QPointF at = QRectF(target->rect()).center();
  QWheelEvent wheel(at, QPointF(target->mapToGlobal(at.toPoint())), QPoint(), QPoint(0, down ? -120 : 120),
                    Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
  QCoreApplication::sendEvent(target, &wheel);
}

// On the settings screen the wheel scrolls the screen: the language choice
// and the sliders under the pointer change only once they have the focus.
// On the settings screen the card's left and right edges are those of
// every other card, in both themes.
TEST_F(CardTest, OnTheSettingsScreenItsEdgesAreThoseOfTheOtherCards) {
  struct Reset {
    ~Reset() {
      transcriberCardBuilder = {};
      ThemeController::instance().setBrightness(Brightness::Light, false);
    }
  } reset;
  transcriberCardBuilder = [](QWidget*) -> QWidget* { return new TranscriberCard(); };
  for (Brightness brightness : {Brightness::Light, Brightness::Dark}) {
    SCOPED_TRACE(brightness == Brightness::Light ? "light" : "dark");
    ThemeController::instance().setBrightness(brightness, false);
    window = std::make_unique<testing::KitWindow>([] { return new CameraSettingsPage; }, QSize(700, 900));
    QWidget* page = window->page();
    TranscriberCard* card = nullptr;
    ASSERT_TRUE(testing::waitUntil([&] {
      card = page->findChild<TranscriberCard*>();
      return card != nullptr && card->loaded() && card->isVisible();
    }));
    const auto edges = [page](const QWidget* panel) {
      const int left = panel->mapTo(page, QPoint(0, 0)).x();
      return std::pair(left, left + panel->width());
    };
    const std::pair<int, int> own = edges(card->fold()->panel());
    int others = 0;
    for (KelvoFoldCard* fold : page->findChildren<KelvoFoldCard*>()) {
      if (!fold->isVisible() || card->isAncestorOf(fold)) continue;
      ++others;
      EXPECT_EQ(edges(fold->panel()), own) << fold->panel()->accessibleName().toStdString();
    }
    EXPECT_GE(others, 4);
    window.reset();
  }
}

TEST_F(CardTest, TheWheelScrollsTheSettingsScreenAndChangesAChoiceOnlyWithTheFocus) {
  installRandomModel();
  testing::run(KelvoFolds::set("camera.settings.interface", true));
  transcriberCardBuilder = [](QWidget*) -> QWidget* { return new TranscriberCard(); };
  struct Unhook {
    ~Unhook() { transcriberCardBuilder = {}; }
  } unhook;
  window = std::make_unique<testing::KitWindow>([] { return new CameraSettingsPage; }, QSize(700, 500));
  QWidget* page = window->page();
  // The screen builds its cards again once its settings are read.
  TranscriberCard* card = nullptr;
  ASSERT_TRUE(testing::waitUntil([&] {
    card = page->findChild<TranscriberCard*>();
    return card != nullptr && card->loaded() && card->isVisible();
  }));
  auto* scroll = page->findChild<QScrollArea*>();
  ASSERT_NE(scroll, nullptr);
  QComboBox* language = shown<QComboBox>(card, [](QComboBox* box) { return box->isEnabled(); });
  ASSERT_NE(language, nullptr);
  scroll->ensureWidgetVisible(language);
  QCoreApplication::processEvents();
  const int scrolled = scroll->verticalScrollBar()->value();
  ASSERT_GT(scrolled, 0) << "the screen is not scrolled down to the choice";

  turnWheel(language, false);
  EXPECT_EQ(TranscriptionSettings::instance().language(), "auto");
  EXPECT_LT(scroll->verticalScrollBar()->value(), scrolled) << "the screen did not scroll";
  turnWheel(language, true);
  EXPECT_EQ(TranscriptionSettings::instance().language(), "auto");
  EXPECT_EQ(language->currentIndex(), 0);

  // The screen's own sliders keep their values the same way: the
  // transparency row's, its editor open.
  auto* transparency = page->findChild<KelvoStepSlider*>();
  ASSERT_NE(transparency, nullptr);
  testing::run(transparency->edit());
  ASSERT_TRUE(transparency->editing());
  int sliders = 0;
  for (QAbstractSlider* slider : page->findChildren<QAbstractSlider*>()) {
    if (qobject_cast<QScrollBar*>(slider) || !slider->isVisible()) continue;
    ++sliders;
    const int value = slider->value();
    turnWheel(slider, false);
    turnWheel(slider, true);
    EXPECT_EQ(slider->value(), value) << slider->accessibleName().toStdString();
  }
  EXPECT_GT(sliders, 0);

  // With the focus the choice takes the wheel.
  language->setFocus(Qt::MouseFocusReason);
  ASSERT_TRUE(language->hasFocus());
  turnWheel(language, true);
  EXPECT_EQ(TranscriptionSettings::instance().language(), "en");
  TranscriptionSettings::instance().setLanguage("auto");
}

// Records by copying a WAV it was given.
class FedRecorder final : public AudioRecorder {
 public:
  explicit FedRecorder(QString wav, int* stops) : wav_(std::move(wav)), stops_(stops) {}
  QCoro::Task<bool> hasPermission() override { co_return true; }
  QCoro::Task<void> start(QString path, AudioRecordingOptions options) override {
    EXPECT_EQ(options.sampleRate, 16000);
    EXPECT_EQ(options.channels, 1);
    path_ = path;
    QFile::remove(path);
    EXPECT_TRUE(QFile::copy(wav_, path));
    co_return;
  }
  QCoro::Task<std::optional<QString>> stop() override {
    ++*stops_;
    co_return QStringLiteral("file://") + path_;
  }

 private:
  QString wav_;
  QString path_;
  int* stops_;
};

class TestDialog : public CardTest {
 protected:
  void SetUp() override {
    CardTest::SetUp();
    WhisperTestDialog::tick = 20ms;
    window = std::make_unique<testing::KitWindow>();
  }
  void TearDown() override {
    WhisperTestDialog::makeRecorder = {};
    WhisperTestDialog::tick = 1000ms;
    CardTest::TearDown();
  }
  // Whether the dialog has gone (its route popped and its page deleted).
  bool closed() {
    return testing::waitUntil([&] {
      QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
      return window->depth() == 1 && window->root.findChild<WhisperTestDialog*>() == nullptr;
    });
  }
  WhisperTestDialog* open() {
    startLogged(WhisperTestDialog::show(window->page(), WhisperTranscriber::instance()), "test");
    WhisperTestDialog* dialog = nullptr;
    EXPECT_TRUE(testing::waitUntil([&] { return (dialog = window->root.findChild<WhisperTestDialog*>()) != nullptr; }));
    return dialog;
  }
};

TEST_F(TestDialog, WithoutAMicrophoneItFailsInWords) {
  installRandomModel();
  // The real recorder service where this machine has no microphone, else none at all.
  static std::unique_ptr<AudioRecorderService> recorders(makeAudioRecorderServiceForTesting());
  const bool noInput = QMediaDevices::audioInputs().isEmpty();
  WhisperTestDialog::makeRecorder = [noInput] {
    return noInput ? recorders->create() : std::unique_ptr<AudioRecorder>();
  };
  WhisperTestDialog* dialog = open();
  ASSERT_NE(dialog, nullptr);
  ASSERT_TRUE(testing::waitUntil([&] { return dialog->step() == TestStep::failed; }));
  EXPECT_EQ(dialog->failure(), "The transcriber could not run: No microphone was found. Connect one, then try again.");
  ASSERT_TRUE(testing::waitUntil([&] { return shownLabel(dialog, *dialog->failure()) != nullptr; }));
  QTest::mouseClick(button(dialog, "Close"), Qt::LeftButton);
  EXPECT_TRUE(closed());
}

TEST_F(TestDialog, ASpokenRecordingIsTranscribedShownAndDeleted) {
  installRandomModel();
  testing::ScriptedEngine& engine = script();
  engine.text = "  hello   from the [Music] microphone ";
  const QString spoken = testing::speech(scratch, "said.wav", 5);
  int stops = 0;
  WhisperTestDialog::makeRecorder = [&] { return std::make_unique<FedRecorder>(spoken, &stops); };
  WhisperTestDialog* dialog = open();
  ASSERT_NE(dialog, nullptr);
  ASSERT_TRUE(testing::waitUntil([&] { return dialog->step() == TestStep::done; }));
  EXPECT_EQ(stops, 1);
  EXPECT_EQ(dialog->secondsLeft(), 0);
  EXPECT_EQ(dialog->heard(), "hello from the microphone");
  ASSERT_TRUE(testing::waitUntil([&] { return shownLabel(dialog, "hello from the microphone") != nullptr; }));
  auto* took = dialog->findChild<QLabel*>("took");
  ASSERT_NE(took, nullptr);
  EXPECT_TRUE(took->text().startsWith("It took ")) << took->text().toStdString();
  EXPECT_TRUE(took->text().endsWith(" s for 5 s of sound. The transcriber is working."));
  const QString recording = *dialog->recordingPath();
  EXPECT_TRUE(QFileInfo(recording).fileName().startsWith("whisper_test_"));
  EXPECT_TRUE(QFileInfo::exists(recording));
  QTest::mouseClick(button(dialog, "Close"), Qt::LeftButton);
  ASSERT_TRUE(closed());
  EXPECT_FALSE(QFileInfo::exists(recording));
}

TEST_F(TestDialog, SilenceIsNothingItCouldMakeOutAndClosingWhileRecordingStopsIt) {
  installRandomModel();
  testing::ScriptedEngine& engine = script();
  engine.text = "[BLANK_AUDIO]";
  const QString spoken = testing::speech(scratch, "said.wav", 1);
  int stops = 0;
  WhisperTestDialog::makeRecorder = [&] { return std::make_unique<FedRecorder>(spoken, &stops); };
  WhisperTestDialog* dialog = open();
  ASSERT_TRUE(testing::waitUntil([&] { return dialog->step() == TestStep::done; }));
  ASSERT_TRUE(testing::waitUntil([&] { return shownLabel(dialog, "(nothing it could make out)") != nullptr; }));
  QTest::mouseClick(button(dialog, "Close"), Qt::LeftButton);
  ASSERT_TRUE(closed());

  WhisperTestDialog::tick = 10min;  // the count never ends while the test looks
  const int heardBefore = engine.calls;
  dialog = open();
  ASSERT_TRUE(testing::waitUntil([&] { return dialog->recordingPath() && QFileInfo::exists(*dialog->recordingPath()); }));
  const QString recording = *dialog->recordingPath();
  EXPECT_NE(shownLabel(dialog, "Say something now… 5"), nullptr);
  QTest::mouseClick(button(dialog, "Cancel"), Qt::LeftButton);
  ASSERT_TRUE(closed());
  EXPECT_FALSE(QFileInfo::exists(recording));
  EXPECT_EQ(engine.calls, heardBefore);
}

}  // namespace
}  // namespace kelvo
