/*
 * Lays the card's rows out afresh from a few state fields: rebuild() empties the body and fills it
 * again, so no row is updated in place. load(), started by the constructor, reads the settings,
 * has refresh() find out what is installed, and joins a model copy already under way through
 * download(), which the button also starts. These coroutines can resume after the card is gone, so
 * they test their shown guard before touching members again. The switches and the language write
 * to the shared settings, whose changed signal is wired back to rebuild().
 */
#include "ui/transcriber_card.h"

#include "background.h"
#include "cards/fold_card.h"
#include "controls/control.h"
#include "controls/pop_button.h"
#include "kit_style.h"
#include "look/tokens.h"
#include "paint/glyphs.h"
#include "services/kelvo_transcriber.h"
#include "services/transcription.h"
#include "still_shown.h"
#include "switch_button.h"
#include "theme_controller.h"
#include "ui/whisper_test_dialog.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QVBoxLayout>

#include <algorithm>

namespace kelvo {
namespace {

// Stands in as the total until installModel() reports one, so the first progress line reads "0 of
// 60 MB". It is an estimate for display; no size is checked against it.
constexpr std::int64_t kModelBytes = 60'000'000;

QLabel* text(const QString& words, const TextStyle& style, const ThemeColour& colour) {
  auto* label = new QLabel(words);
  label->setWordWrap(true);
  styleLabel(label, style, colour);
  return label;
}

// One switch as data: the member pointers let a single loop in rebuild() read and write whichever
// setting the row names. The title doubles as the switch's object name and accessible name, so two
// rows must not share one.
struct SwitchRow {
  const char* title;
  const char* subtitle;
  bool (TranscriptionSettings::*value)() const;
  void (TranscriptionSettings::*set)(bool);
};

const SwitchRow kSwitches[] = {
    {"Transcribe voice notes",
     "After you stop recording, the transcriber works the words out from the recording, in place of the phone's live "
     "speech recogniser (which could take the microphone from the recorder). You still check them before sending.",
     &TranscriptionSettings::voiceNotes, &TranscriptionSettings::setVoiceNotes},
    {"Transcribe video notes",
     "A video you send in a chat gets its words written down by the transcriber and sent with it as its text. You "
     "can check them before sending; once sent, they are added when the transcriber is done.",
     &TranscriptionSettings::videos, &TranscriptionSettings::setVideos},
    {"Transcribe call recordings",
     "A recorded call goes into the chat at once and the transcriber writes it down; the words are added when it is "
     "done. When you told the other person, they get the words too, added to the recording.",
     &TranscriptionSettings::callRecordings, &TranscriptionSettings::setCallRecordings},
    {"Transcribe voicemails",
     "A voicemail someone leaves you is written down on this device as soon as it arrives, with \"Transcribing\" "
     "under it until the words are in. The person who left it gets the words too.",
     &TranscriptionSettings::voicemails, &TranscriptionSettings::setVoicemails},
};

}  // namespace

// The first of each pair is what the settings store, the second what the user reads. The order is
// the order in the combo box, so index 4 is "de". The list is built on the first call and the
// reference stays valid afterwards.
const std::vector<std::pair<QString, QString>>& transcriptionLanguages() {
  static const std::vector<std::pair<QString, QString>> languages = {
      {"auto", "Let the transcriber tell"}, {"en", "English"}, {"es", "Spanish"},  {"fr", "French"},
      {"de", "German"},                     {"pt", "Portuguese"}, {"it", "Italian"}, {"nl", "Dutch"},
      {"ru", "Russian"},                    {"zh", "Chinese"},  {"ja", "Japanese"}, {"ko", "Korean"},
      {"ar", "Arabic"},                     {"hi", "Hindi"}};
  return languages;
}

// Megabytes are decimal and cut off, not rounded: 12'900'000 of 60'000'000 gives "12 of 60 MB". A
// total of zero or less counts as unknown and is left out.
QString TranscriberCard::progressLine(std::int64_t received, std::int64_t total) {
  const std::int64_t receivedMb = received / 1'000'000;
  if (total < 1) return QStringLiteral("Downloading… %1 MB").arg(receivedMb);
  return QStringLiteral("Downloading… %1 of %2 MB").arg(receivedMb).arg(total / 1'000'000);
}

TranscriberCard::TranscriberCard(QWidget* parent)
    : QWidget(parent), settings_(TranscriptionSettings::instance()), transcriber_(WhisperTranscriber::instance()) {
  body_ = new QWidget;
  rows_ = new QVBoxLayout(body_);
  rows_->setContentsMargins(0, 0, 0, 0);
  rows_->setSpacing(8);
  fold_ = new KelvoFoldCard({.id = QStringLiteral("camera.settings.transcriber"),
                             .icon = QStringLiteral("record_voice_over"),
                             .title = QStringLiteral("Transcriber"),
                             .summary = QStringLiteral("base model, getting ready"),
                             .child = body_,
                             .attention = false});
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->addWidget(fold_);
  // Connected before load() starts, so a change signalled while the settings are being read
  // already redraws the card. The first rebuild() shows the card at once, with its controls
  // disabled until loaded_ is set.
  connect(&settings_, &TranscriptionSettings::changed, this, &TranscriberCard::rebuild);
  rebuild();
  startLogged(load(), "transcriber card");
}

QCoro::Task<void> TranscriberCard::load() {
  auto shown = stillShown(this);
  auto loading = settings_.load();
  co_await std::move(loading);
  if (!shown) co_return;
  auto refreshing = refresh();
  co_await std::move(refreshing);
  if (!shown) co_return;
  // Set after refresh() has filled installed_ and carried_. Set any earlier, rebuild() could judge
  // the model by the fields' initial values, and the switches would open before the settings are
  // read.
  loaded_ = true;
  rebuild();
  // The start-up copy is running: join it and show it.
  if (transcriber_.isInstalling(TranscriptionModel::base)) {
    auto joining = download();
    co_await std::move(joining);
  }
}

// Both model answers are taken before the wait and kept in locals; the members change together
// afterwards, so one rebuild() shows a matching set and nothing is written to a card that has
// gone.
QCoro::Task<void> TranscriberCard::refresh() {
  auto shown = stillShown(this);
  const bool installed = transcriber_.isInstalled(TranscriptionModel::base);
  const bool carried = transcriber_.carriesModel(TranscriptionModel::base);
  auto asking = transcriber_.problem();
  std::optional<QString> problem = co_await std::move(asking);
  if (!shown) co_return;
  installed_ = installed;
  carried_ = carried;
  problem_ = std::move(problem);
  rebuild();
}

// Serves both the button and load(). Progress and the last error are reset first, so a second try
// starts from an empty bar without the old message.
QCoro::Task<void> TranscriberCard::download() {
  auto shown = stillShown(this);
  settings_.setAutoDownload();
  gettingReady_ = true;
  received_ = 0;
  total_ = kModelBytes;
  error_.reset();
  rebuild();
  QPointer<TranscriberCard> self(this);
  try {
    // The install can outlast the card, so the callback holds a QPointer and does nothing once the
    // card is deleted. It rebuilds widgets, which Qt allows on the GUI thread alone, so it has to
    // be called there.
    auto installing = transcriber_.installModel(TranscriptionModel::base, [self](std::int64_t received, std::int64_t total) {
      if (!self) return;
      self->received_ = received;
      // A report without a total keeps the previous figure, so the bar stays a measured one and
      // does not turn into a busy one.
      if (total > 0) self->total_ = total;
      self->rebuild();
    });
    co_await std::move(installing);
  } catch (const TranscriptionError& failure) {
    if (shown) error_ = QStringLiteral("Could not download it: ") + failure.message();
  } catch (const std::exception& failure) {
    if (shown) error_ = QStringLiteral("Could not download it: ") + QString::fromUtf8(failure.what());
  }
  if (!shown) co_return;
  gettingReady_ = false;
  rebuild();
  // Asked again after success and failure alike, as installed_ is set nowhere but in refresh(). It
  // stands after the handlers because C++ does not allow co_await inside a catch block.
  auto refreshing = refresh();
  co_await std::move(refreshing);
}

void TranscriberCard::openTest() { startLogged(WhisperTestDialog::show(this, transcriber_), "transcriber test"); }

// Can be called at any time after the constructor has made rows_ and fold_, and depends on nothing
// but the fields and settings. A new piece of state needs a field here, since whatever is kept in
// a row's widget is lost at the next call.
void TranscriberCard::rebuild() {
  const ThemeData& theme = themeOf(this);
  const bool ready = loaded_ && installed_;
  // Neither in place nor carried by the application: it cannot be got ready.
  const bool missing = loaded_ && !installed_ && !carried_ && !gettingReady_;
  fold_->setSummary(installed_ ? QStringLiteral("base model, ready")
                    : missing  ? QStringLiteral("base model, not in this app")
                               : QStringLiteral("base model, getting ready"));
  // Deleting a layout item leaves its widget alive, so the widget is dealt with separately.
  // deleteLater() is needed because a switch's own toggled signal can lead here through the
  // settings, and that switch must survive until its signal returns. Hiding it keeps the old row
  // from showing until then.
  while (QLayoutItem* item = rows_->takeAt(0)) {
    if (QWidget* widget = item->widget()) {
      widget->hide();
      widget->deleteLater();
    }
    delete item;
  }

  const QString written = QStringLiteral("Voice notes and recorded calls are written down on this device by the "
                                         "transcriber from the recording, after it is made.");
  rows_->addWidget(text(missing ? written + QStringLiteral(" Nothing about your recordings leaves the device.")
                                : written + QStringLiteral(" Its model (base, 60 MB) is built into the app: nothing is "
                                                           "downloaded, and nothing about your recordings leaves the "
                                                           "device."),
                        KelvoText::captionOf(this), &ColorScheme::onSurfaceVariant));
  if (gettingReady_) {
    auto* bar = new QProgressBar;
    bar->setObjectName(QStringLiteral("install-progress"));
    bar->setTextVisible(false);
    bar->setFixedHeight(4);
    // A range of 0 to 0 makes QProgressBar show a busy animation. With a total the bar counts in
    // thousandths: 15'000'000 of 60'000'000 sets 250. The clamp holds it at 1000 if more arrives
    // than the total said.
    if (total_ < 1) {
      bar->setRange(0, 0);
    } else {
      bar->setRange(0, 1000);
      bar->setValue(int(1000 * std::clamp(double(received_) / double(total_), 0.0, 1.0)));
    }
    rows_->addWidget(bar);
    rows_->addWidget(text(progressLine(received_, total_), theme.text.labelSmall, &ColorScheme::onSurfaceVariant));
  }
  // Three cases: ready shows the tick; missing tells where the model file goes, as there is
  // nothing to copy; the rest, which includes the time before loading ends, shows the button.
  if (ready) {
    auto* line = new QWidget;
    auto* row = new QHBoxLayout(line);
    row->setContentsMargins(0, 0, 0, 0);
    auto* check = new QLabel(QStringLiteral("check_circle"));
    styleGlyph(check, 20, QColor(0xFF2E7D32));
    row->addWidget(check);
    row->addWidget(text(QStringLiteral("Built into the app, ready"), KelvoText::body(this), &ColorScheme::onSurface), 1);
    rows_->addWidget(line);
  } else if (missing) {
    rows_->addWidget(text(transcriber_.whereTheModelGoes(), KelvoText::body(this), &ColorScheme::onSurface));
  } else {
    std::function<void()> onPressed;
    // Left empty while loading or copying, so the button has no action then and a second
    // download() cannot be started from it.
    if (loaded_ && !gettingReady_) onPressed = [this] { startLogged(download(), "transcriber card"); };
    rows_->addWidget(new PopButton({.label = gettingReady_ ? QStringLiteral("Getting the transcriber ready…")
                                                           : QStringLiteral("Get the transcriber ready"),
                                    .icon = QStringLiteral("check"),
                                    .onPressed = onPressed,
                                    .busy = gettingReady_,
                                    .expand = true}));
  }
  auto* test = new QPushButton(QStringLiteral("Test the transcriber"));
  setButtonKind(test, ButtonKind::Outlined);
  setGlyphIcon(test, QStringLiteral("mic"), &ColorScheme::primary, 18);
  // A model in place is not enough: problem_ holds a reason the transcriber cannot run, such as
  // ffmpeg not being on PATH, and the test would fail on it.
  test->setEnabled(ready && !problem_ && !gettingReady_);
  connect(test, &QPushButton::clicked, this, &TranscriberCard::openTest);
  rows_->addWidget(test);
  if (loaded_ && !installed_ && !missing) {
    rows_->addWidget(text(QStringLiteral("Get it ready first to test it."), KelvoText::captionOf(this),
                          &ColorScheme::onSurfaceVariant));
  }
  // A failed download is told whatever the state, but problem_ waits until the model is ready, so
  // that the user is not sent after ffmpeg while the model itself is still lacking.
  if (error_) rows_->addWidget(text(*error_, KelvoText::body(this), &ColorScheme::error));
  if (ready && problem_) rows_->addWidget(text(*problem_, KelvoText::body(this), &ColorScheme::error));

  for (const SwitchRow& row : kSwitches) {
    auto* line = new QWidget;
    auto* columns = new QHBoxLayout(line);
    columns->setContentsMargins(0, 4, 0, 4);
    auto* words = new QVBoxLayout;
    words->addWidget(text(QString::fromUtf8(row.title), KelvoText::label(this), &ColorScheme::onSurface));
    words->addWidget(text(QString::fromUtf8(row.subtitle), KelvoText::captionOf(this), &ColorScheme::onSurfaceVariant));
    columns->addLayout(words, 1);
    auto* toggle = new Switch;
    toggle->setObjectName(QString::fromUtf8(row.title));
    toggle->setAccessibleName(QString::fromUtf8(row.title));
    toggle->setCheckable(true);
    // Set before the connection below is made. The other way round, each rebuild() would fire
    // toggled for a switch that is on, write the setting back and could set off another rebuild().
    toggle->setChecked((settings_.*row.value)());
    toggle->setEnabled(loaded_);
    // The lambda copies the member pointer and the address of the settings, so it does not hold on
    // to the loop's row reference.
    const auto set = row.set;
    TranscriptionSettings* settings = &settings_;
    connect(toggle, &QAbstractButton::toggled, this, [settings, set](bool on) { (settings->*set)(on); });
    columns->addWidget(toggle, 0, Qt::AlignTop);
    rows_->addWidget(line);
  }

  auto* language = new QComboBox;
  // The name carries the stored code, for instance "language-de", so a search by name finds the
  // box only after it was rebuilt for that choice.
  language->setObjectName(QStringLiteral("language-") + settings_.language());
  for (const auto& [code, label] : transcriptionLanguages()) {
    language->addItem(label, code);
    // A stored code that is not in the list matches nothing, and the box stays on its first entry,
    // "auto".
    if (code == settings_.language()) language->setCurrentIndex(language->count() - 1);
  }
  language->setEnabled(loaded_);
  // activated comes from a choice by the user, not from setCurrentIndex(), so filling the box
  // writes no setting. Picking the current language again is ignored, which spares a needless
  // write.
  connect(language, &QComboBox::activated, this, [this, language](int index) {
    const QString code = language->itemData(index).toString();
    if (code != settings_.language()) settings_.setLanguage(code);
  });
  rows_->addWidget(language);
  rows_->addWidget(text(QStringLiteral("On this computer the recordings are turned into WAV by an ffmpeg on PATH; the "
                                       "phone builds bring their own."),
                        theme.text.labelSmall, &ColorScheme::onSurfaceVariant));
  // Comes last, so that whoever waits for it finds the complete set of rows.
  emit rebuilt();
}

}  // namespace kelvo
