/*
 * Runs the microphone test as one coroutine, run(), started by the constructor: it asks for
 * permission, records while a ticker counts down, stops the recorder, hands the file to the
 * transcriber and ends in done or failed. step_ holds the stage, and rebuild() draws the whole
 * dialog from it. ticked() does the counting and emits countdownEnded, which run() waits for. The
 * dialog can be closed during a wait, so run() tests its shown guard after each one before
 * touching members.
 */
#include "ui/whisper_test_dialog.h"

#include "app_folders.h"
#include "background.h"
#include "clock.h"
#include "controls/control.h"
#include "dialogs/dialog_frame.h"
#include "dialogs/dialogs.h"
#include "engine_binding.h"
#include "look/tokens.h"
#include "services/kelvo_transcriber.h"
#include "still_shown.h"
#include "theme_controller.h"

#include <QFile>
#include <QLabel>
#include <QProgressBar>
#include <QUrl>
#include <QVBoxLayout>

#include <qcoro/qcorosignal.h>

namespace kelvo {
namespace {

// Used for the bar's fraction and the closing sentence. The count itself starts from secondsLeft_
// in the header, so the two must be changed together: with 10 here and 5 there, the bar would
// begin half full.
constexpr int kTestSeconds = 5;

// A recorder factory that is set has the last word, even when it returns null; the service is not
// tried after it. Null is a valid result, which run() turns into the message about the microphone.
std::unique_ptr<AudioRecorder> serviceRecorder() {
  if (WhisperTestDialog::makeRecorder) return WhisperTestDialog::makeRecorder();
  if (AudioRecorderService* recorders = service<AudioRecorderService>()) return recorders->create();
  return nullptr;
}

QLabel* centred(const QString& words, const TextStyle& style, const ThemeColour& colour) {
  auto* label = new QLabel(words);
  label->setWordWrap(true);
  label->setAlignment(Qt::AlignCenter);
  styleLabel(label, style, colour);
  return label;
}

// No fraction gives a range of 0 to 0, which Qt draws as a busy bar; 0.4 gives 400 of 1000. An
// invalid colour keeps the palette's own highlight.
QProgressBar* bar(std::optional<double> fraction, const QColor& colour) {
  auto* progress = new QProgressBar;
  progress->setTextVisible(false);
  progress->setFixedHeight(4);
  if (fraction) {
    progress->setRange(0, 1000);
    progress->setValue(int(1000 * std::clamp(*fraction, 0.0, 1.0)));
  } else {
    progress->setRange(0, 0);
  }
  if (colour.isValid()) {
    QPalette palette = progress->palette();
    palette.setColor(QPalette::Highlight, colour);
    progress->setPalette(palette);
  }
  return progress;
}

}  // namespace

// The layout and first drawing must come before run(): a QCoro task runs at once up to its first
// real wait, and without a recorder it reaches fail() and rebuild() before the constructor
// returns.
WhisperTestDialog::WhisperTestDialog(WhisperTranscriber& transcriber, QWidget* parent)
    : QWidget(parent), transcriber_(transcriber), recorder_(serviceRecorder()) {
  layout_ = new QVBoxLayout(this);
  layout_->setContentsMargins(0, 0, 0, 0);
  rebuild();
  startLogged(run(), "transcriber test");
}

// The file is removed after the recorder has been released, so that a recording still going is not
// writing to it. This also covers closing in the middle of the count.
WhisperTestDialog::~WhisperTestDialog() {
  if (ticker_ != nullptr) ticker_->stop();
  // Releasing the recorder ends a recording that is still going.
  recorder_.reset();
  if (recordingPath_) QFile::remove(*recordingPath_);
}

QCoro::Task<void> WhisperTestDialog::show(const QWidget* context, WhisperTranscriber& transcriber) {
  KelvoDialogOptions options;
  options.dismissible = false;
  // The builder keeps a reference, so the transcriber has to outlive the dialog; the settings card
  // passes the process-wide instance.
  options.builder = [&transcriber] { return new WhisperTestDialog(transcriber); };
  auto shown = showKelvoDialog(context, std::move(options));
  (void)co_await std::move(shown);
}

QCoro::Task<void> WhisperTestDialog::run() {
  auto shown = stillShown(this);
  try {
    // Thrown, not reported directly, so that a missing recorder takes the same way out as a
    // failing one. The calls below rely on recorder_ being set.
    if (!recorder_) throw AudioRecorderError(kNoMicrophone);
    auto asking = recorder_->hasPermission();
    const bool allowed = co_await std::move(asking);
    if (!shown) co_return;
    if (!allowed) {
      fail(QStringLiteral("This app needs the microphone. Allow it in this device's settings, then try again."));
      co_return;
    }
    const QString path =
        AppFolders::join(AppFolders::temporary(), QStringLiteral("whisper_test_%1.wav").arg(Clock::nowMicros() / 1000));
    // Stored before start(), so the destructor finds the file even if the dialog is closed or the
    // start fails partway.
    recordingPath_ = path;
    AudioRecordingOptions options;
    // 16 kHz mono is the rate and channel count that isPcm16kMonoWav() looks for.
    options.sampleRate = 16000;
    options.channels = 1;
    options.bitRate = 128000;
    auto starting = recorder_->start(path, options);
    co_await std::move(starting);
    if (!shown) co_return;

    ticker_ = new QTimer(this);
    ticker_->setInterval(tick);
    connect(ticker_, &QTimer::timeout, this, &WhisperTestDialog::ticked);
    ticker_->start();
    // No tick can be missed between starting the ticker and waiting here, because timeouts are
    // delivered by the event loop and control has not gone back to it yet.
    auto counting = qCoro(this, &WhisperTestDialog::countdownEnded);
    co_await std::move(counting);
    if (!shown) co_return;

    auto stopping = recorder_->stop();
    const std::optional<QString> stopped = co_await std::move(stopping);
    if (!shown) co_return;
    QString recorded = stopped.value_or(path);
    if (recorded.startsWith(QStringLiteral("file://"))) recorded = QUrl(recorded).toLocalFile();

    step_ = TestStep::transcribing;
    rebuild();
    // Started after the recording has been stopped, so the time shown is that of the transcription
    // alone.
    QElapsedTimer stopwatch;
    stopwatch.start();
    QPointer<WhisperTestDialog> self(this);
    // The QPointer turns a late report into nothing once the dialog is deleted. The callback
    // rebuilds widgets and so must be called on the GUI thread.
    auto transcribing = transcriber_.transcribe(recorded, [self](int percent) {
      if (!self) return;
      self->percent_ = percent;
      self->rebuild();
    });
    const QString text = co_await std::move(transcribing);
    const auto took = std::chrono::milliseconds(stopwatch.elapsed());
    if (!shown) co_return;
    step_ = TestStep::done;
    heard_ = text.trimmed();
    took_ = took;
    rebuild();
  } catch (const TranscriptionError& error) {
    if (shown) fail(QStringLiteral("The transcriber could not run: ") + error.message());
  } catch (const std::exception& error) {
    if (shown) fail(QStringLiteral("The transcriber could not run: ") + QString::fromUtf8(error.what()));
  }
}

// Starting from 5, the fifth tick brings the count to 0. The ticker is stopped before the signal
// goes out, so the count does not fall below zero while run() carries on.
void WhisperTestDialog::ticked() {
  --secondsLeft_;
  rebuild();
  if (secondsLeft_ < 1) {
    ticker_->stop();
    emit countdownEnded();
  }
}

// Leaves the ticker alone: the refusals and errors of permission, start, stop and transcription
// come either before it is started or after ticked() has stopped it.
void WhisperTestDialog::fail(const QString& message) {
  step_ = TestStep::failed;
  failure_ = message;
  rebuild();
}

void WhisperTestDialog::rebuild() {
  const ThemeData& theme = themeOf(this);
  const ColorScheme& scheme = theme.scheme;
  // Taking an item out of the layout does not remove its widget from the dialog, so the old frame
  // is hidden at once and deleted when control returns to the event loop.
  while (QLayoutItem* item = layout_->takeAt(0)) {
    if (QWidget* widget = item->widget()) {
      widget->hide();
      widget->deleteLater();
    }
    delete item;
  }
  auto* content = new QWidget;
  auto* column = new QVBoxLayout(content);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(12);
  DialogIcon icon;
  QString button = QStringLiteral("Cancel");
  switch (step_) {
    case TestStep::recording:
      icon = {QStringLiteral("mic"), QColor(0xFFD32F2F)};
      column->addWidget(centred(QStringLiteral("Say something now… %1").arg(secondsLeft_), theme.text.titleMedium,
                                &ColorScheme::onSurface));
      // The cast keeps this from being an integer division, which would give 0 until the end. With
      // 3 seconds left it is 2 / 5 = 0.4.
      column->addWidget(bar(double(kTestSeconds - secondsLeft_) / kTestSeconds, QColor(0xFFD32F2F)));
      break;
    case TestStep::transcribing:
      icon = {QStringLiteral("record_voice_over"), QColor()};
      // Below 1 percent there is no figure to show, so the text goes without one and the bar is a
      // busy one; at 50 the bar gets 0.5.
      column->addWidget(centred(percent_ < 1 ? QStringLiteral("The transcriber is writing it down…")
                                             : QStringLiteral("The transcriber is writing it down… %1%").arg(percent_),
                                theme.text.bodyMedium, &ColorScheme::onSurface));
      column->addWidget(bar(percent_ < 1 ? std::nullopt : std::optional<double>(percent_ / 100.0), QColor()));
      break;
    case TestStep::done: {
      icon = {QStringLiteral("check_circle"), QColor()};
      button = QStringLiteral("Close");
      auto* heading = new QLabel(QStringLiteral("The transcriber heard:"));
      styleLabel(heading, KelvoText::label(this), &ColorScheme::onSurface);
      column->addWidget(heading);
      auto* words = new QLabel(heard_.isEmpty() ? QStringLiteral("(nothing it could make out)") : heard_);
      words->setObjectName(QStringLiteral("heard"));
      words->setWordWrap(true);
      words->setTextInteractionFlags(Qt::TextSelectableByMouse);
      styleLabel(words, theme.text.bodyLarge, &ColorScheme::onSurface);
      column->addWidget(words);
      // Milliseconds become seconds with one decimal: 1234 is shown as 1.2.
      auto* took = new QLabel(QStringLiteral("It took %1 s for %2 s of sound. The transcriber is working.")
                                  .arg(double(took_.count()) / 1000.0, 0, 'f', 1)
                                  .arg(kTestSeconds));
      took->setObjectName(QStringLiteral("took"));
      took->setWordWrap(true);
      styleLabel(took, KelvoText::captionOf(this), &ColorScheme::onSurfaceVariant);
      column->addWidget(took);
      break;
    }
    case TestStep::failed: {
      icon = {QStringLiteral("error_outline"), scheme.error};
      button = QStringLiteral("Close");
      auto* failure = new QLabel(failure_.value_or(QStringLiteral("Something went wrong.")));
      failure->setObjectName(QStringLiteral("failure"));
      failure->setWordWrap(true);
      styleLabel(failure, KelvoText::body(this), &ColorScheme::error);
      column->addWidget(failure);
      break;
    }
  }
  // The button closes with an empty result, which show() discards. Its word follows the stage:
  // Cancel while recording or transcribing, Close after that.
  layout_->addWidget(new KelvoDialogFrame({.icon = icon,
                                           .title = dialogText(QStringLiteral("Test the transcriber")),
                                           .content = content,
                                           .actions = {closingButton(button, ButtonKind::Text, std::any())}}));
  emit rebuilt();
}

}  // namespace kelvo
