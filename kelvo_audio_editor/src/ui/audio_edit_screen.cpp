// The sound editor's screen: the app bar, the strips, the transport row,
// the busy and error lines and the three fold cards, updated from the
// page's state by refresh().
#include "ui/audio_edit_page.h"

#include "services/audio_edit_texts.h"
#include "ui/filled_icon_button.h"

#include "cards/fold_card.h"
#include "controls/busy_dot.h"
#include "controls/control.h"
#include "icon_button.h"
#include "kit_style.h"
#include "look/wrap_layout.h"
#include "navigation/app_bar.h"
#include "paint/glyphs.h"
#include "switch_button.h"
#include "theme_controller.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLayout>
#include <QProgressBar>
#include <QPushButton>
#include <QScrollArea>
#include <QSignalBlocker>
#include <QSlider>
#include <QStackedLayout>
#include <QVBoxLayout>

#include <cmath>

namespace kelvo {
namespace {

// Buttons in rows that wrap, 8 apart each way; the rows follow a button
// that shows or hides.
QWidget* wrapRow(const std::vector<QWidget*>& items) {
  // The row is made without a parent; the layout or card it is put into takes it over, and the row
  // in turn owns the buttons.
  auto* row = new QWidget;
  auto* layout = new WrapLayout(row, 8, 8);
  for (QWidget* item : items) layout->addWidget(item);
  return row;
}

QLabel* smallText(const QString& text) {
  auto* label = new QLabel(text);
  label->setWordWrap(true);
  const ThemeData& theme = themeOf();
  styleLabel(label, theme.text.bodySmall, &ColorScheme::onSurfaceVariant);
  return label;
}

// A range of 0 to `steps` gives steps + 1 positions. The slider knows only whole positions: each
// caller turns them into its own unit, and refresh() has to apply the exact inverse. The name is
// what findControl() looks up.
QSlider* stepSlider(int steps, const QString& name) {
  auto* slider = new QSlider(Qt::Horizontal);
  slider->setRange(0, steps);
  slider->setObjectName(name);
  return slider;
}

// A row of an icon, a title and, at the right, a value.
QWidget* valueRow(const QString& icon, const QString& title, QLabel* value) {
  // The title takes all the spare width, which pushes the value to the right edge. The caller
  // keeps the pointer to `value`, since refresh() rewrites its text later.
  auto* row = new QWidget;
  auto* layout = new QHBoxLayout(row);
  layout->setContentsMargins(0, 0, 0, 0);
  auto* glyph = new QLabel;
  setGlyphPixmap(glyph, icon, &ColorScheme::onSurfaceVariant, 20);
  layout->addWidget(glyph);
  layout->addWidget(new QLabel(title), 1);
  layout->addWidget(value);
  return row;
}

}  // namespace

// Besides making the button, this enters it in tools_, the list refresh() goes through to disable
// the tools while a job runs. A tool button made any other way would stay clickable during a step.
// The label is also the object name, so changing a label changes what findControl() must be asked
// for; the case matters, as "Speed" is the tool and "speed" the slider.
QPushButton* AudioEditPage::tool(const QString& icon, const QString& label, std::function<void()> action) {
  auto* button = new QPushButton(label);
  setButtonKind(button, ButtonKind::Outlined);
  setButtonCompact(button, true);
  setGlyphIcon(button, icon, &ColorScheme::primary, 18);
  button->setIconSize(QSize(18, 18));
  button->setObjectName(label);
  connect(button, &QPushButton::clicked, this, [action] { action(); });
  tools_.push_back(button);
  return button;
}

// Creates the widgets once and leaves their changing texts, icons and visibility to refresh(). It
// has to run before the first refresh(), which uses the control pointers without checking them for
// null.
void AudioEditPage::buildFrame() {
  const ThemeData& theme = themeOf(this);
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(0);

  undo_ = new IconButton(QStringLiteral("undo"), QStringLiteral("Undo"));
  redo_ = new IconButton(QStringLiteral("redo"), QStringLiteral("Redo"));
  done_ = new QPushButton(QStringLiteral("Done"));
  connect(undo_, &QAbstractButton::clicked, this, &AudioEditPage::undo);
  connect(redo_, &QAbstractButton::clicked, this, &AudioEditPage::redo);
  connect(done_, &QAbstractButton::clicked, this, &AudioEditPage::done);
  layout->addWidget(new KelvoAppBar({.title = QStringLiteral("Edit sound"), .actions = {undo_, redo_, done_}}));

  auto* body = new QWidget;
  // The stack holds two screens, the opening one with spinner or error and the editor itself.
  // refresh() picks between them by whether sound_ is set.
  stack_ = new QStackedLayout(body);
  layout->addWidget(body, 1);

  opening_ = new QWidget;
  auto* openingLayout = new QVBoxLayout(opening_);
  spinner_ = new KelvoBusyDot(36, &ColorScheme::primary);
  openingLayout->addWidget(spinner_, 0, Qt::AlignCenter);
  openError_ = new QLabel;
  openError_->setWordWrap(true);
  openError_->setAlignment(Qt::AlignCenter);
  openError_->setContentsMargins(24, 24, 24, 24);
  openingLayout->addWidget(openError_, 0, Qt::AlignCenter);
  stack_->addWidget(opening_);

  editor_ = new QWidget;
  auto* column = new QVBoxLayout(editor_);
  column->setContentsMargins(16, 8, 16, 8);
  column->setSpacing(8);
  // Data runs in a circle here: a gesture on a strip calls back into the page, the page changes
  // its own state, and refresh() hands that state to both strips through setInputs(). This keeps
  // the waveform and the overview in step with each other.
  waveform_ = new SoundWaveform({}, {.onView = [this](MsRange v) { setView(v); },
                                     .onSelect = [this](std::optional<MsRange> s) { setSelection(s); },
                                     .onMove = [this](std::int64_t ms) { moveTo(ms); }});
  overview_ = new SoundOverview({}, [this](MsRange v) { setView(v); });
  column->addWidget(waveform_);
  column->addWidget(overview_);

  auto* transport = new QWidget;
  auto* row = new QHBoxLayout(transport);
  row->setContentsMargins(0, 0, 0, 0);
  play_ = new FilledIconButton(QStringLiteral("play_arrow"), QStringLiteral("Play"));
  play_->setButtonSize(32);
  connect(play_, &QAbstractButton::clicked, this, &AudioEditPage::playPause);
  row->addWidget(play_);
  row->addSpacing(8);
  auto* texts = new QVBoxLayout;
  timeText_ = new QLabel;
  selectionText_ = new QLabel;
  styleLabel(selectionText_, theme.text.bodySmall, &ColorScheme::onSurfaceVariant);
  texts->addWidget(timeText_);
  texts->addWidget(selectionText_);
  row->addLayout(texts, 1);
  auto* zoomOut = new IconButton(QStringLiteral("zoom_out"), QStringLiteral("Zoom out"));
  auto* zoomIn = new IconButton(QStringLiteral("zoom_in"), QStringLiteral("Zoom in"));
  select_ = new IconButton(QStringLiteral("select_all"), QStringLiteral("Select all"));
  // The factor scales the stretch of time that is visible, not the magnification, so zooming out
  // passes 2 and zooming in 0.5.
  connect(zoomOut, &QAbstractButton::clicked, this, [this] { zoom(2); });
  connect(zoomIn, &QAbstractButton::clicked, this, [this] { zoom(0.5); });
  // One button serves both ways: with any selection present it clears it, otherwise it selects
  // from 0 to the full length. refresh() swaps its icon and tooltip to match.
  connect(select_, &QAbstractButton::clicked, this, [this] {
    setSelection(selection_ ? std::nullopt : std::optional<MsRange>(MsRange{0, length()}));
  });
  row->addWidget(zoomOut);
  row->addWidget(zoomIn);
  row->addWidget(select_);
  column->addWidget(transport);

  busyRow_ = new QWidget;
  auto* busyLayout = new QVBoxLayout(busyRow_);
  busyLayout->setContentsMargins(0, 0, 0, 0);
  auto* bar = new QProgressBar;
  // An empty range makes Qt draw a moving bar without a percentage; no progress value is ever set
  // on it here.
  bar->setRange(0, 0);
  bar->setTextVisible(false);
  bar->setFixedHeight(4);
  busyLayout->addWidget(bar);
  busyLabel_ = new QLabel;
  busyLayout->addWidget(busyLabel_);
  column->addWidget(busyRow_);
  errorLabel_ = new QLabel;
  errorLabel_->setWordWrap(true);
  styleLabel(errorLabel_, theme.text.bodyMedium, &ColorScheme::error);
  column->addWidget(errorLabel_);

  auto* scroll = new QScrollArea;
  // The cards take the width of the scroll area, which lets the button rows wrap to the window
  // instead of scrolling sideways.
  scroll->setWidgetResizable(true);
  scroll->setFrameShape(QFrame::NoFrame);
  auto* cards = new QWidget;
  auto* cardList = new QVBoxLayout(cards);
  cardList->setContentsMargins(0, 0, 0, 0);
  cardList->setSpacing(8);
  cardList->addWidget(buildEditCard());
  cardList->addWidget(buildEffectsCard());
  cardList->addWidget(buildOutputCard());
  // The stretch takes up spare height, so folded cards stay together at the top instead of being
  // spread out.
  cardList->addStretch(1);
  scroll->setWidget(cards);
  // Only the cards scroll and take the remaining height; the strips, the transport row and the
  // busy and error lines stay in view above them.
  column->addWidget(scroll, 1);
  stack_->addWidget(editor_);
}

QWidget* AudioEditPage::buildEditCard() {
  // Cut and Copy share copySelection(); the argument true makes Cut delete the selection after the
  // copy.
  std::vector<QWidget*> buttons{
      tool(QStringLiteral("content_cut"), QStringLiteral("Cut"), [this] { copySelection(true); }),
      tool(QStringLiteral("content_copy"), QStringLiteral("Copy"), [this] { copySelection(); }),
      tool(QStringLiteral("content_paste"), QStringLiteral("Paste"), [this] { paste(); }),
      tool(QStringLiteral("delete_outline"), QStringLiteral("Delete"), [this] { deleteSelection(); }),
      tool(QStringLiteral("crop"), QStringLiteral("Keep only the selection"), [this] { keepSelection(); }),
      tool(QStringLiteral("volume_off"), QStringLiteral("Silence"), [this] { silenceSelection(); }),
      tool(QStringLiteral("space_bar"), QStringLiteral("Put in silence"), [this] { insertSilence(); }),
      tool(QStringLiteral("library_music"), QStringLiteral("Add a sound"), [this] { addSound(); }),
  };
  return new KelvoFoldCard({.id = QStringLiteral("audio_edit.tools.edit"),
                            .icon = QStringLiteral("content_cut"),
                            .title = QStringLiteral("Edit"),
                            .summary = QStringLiteral("Cut, copy, paste, delete, trim, silence, split"),
                            .child = wrapRow(buttons)});
}

QWidget* AudioEditPage::buildEffectsCard() {
  // `busy` is the text given to effect() as its label, and `filter` is an FFmpeg filter chain. The
  // strings are read as UTF-8, which the ellipsis in the busy texts needs.
  struct Effect {
    const char* icon;
    const char* label;
    const char* busy;
    const char* filter;
  };
  // loudnorm can raise the sample rate to 192 kHz while it works, so aresample brings the result
  // back to 44100. The compressor's threshold is a linear amplitude, not decibels: 0.1 is about
  // -20 dB. Commas chain filters, as in "Clearer voice", which cuts the lows before it lifts the
  // range around 3000 Hz.
  static const Effect plain[] = {
      {"equalizer", "Normalize", "Normalizing\u2026", "loudnorm=I=-16:TP=-1.5:LRA=11,aresample=44100"},
      {"compress", "Even out loudness", "Evening out\u2026",
       "acompressor=threshold=0.1:ratio=4:attack=5:release=200:makeup=2"},
      {"noise_aware", "Reduce noise", "Taking out noise\u2026", "afftdn=nr=12:nf=-40"},
      {"noise_control_off", "Reduce noise (strong)", "Taking out noise\u2026", "afftdn=nr=24:nf=-30"},
      {"air", "Remove rumble", "Taking out rumble\u2026", "highpass=f=80"},
      {"blur_on", "Remove hiss", "Taking out hiss\u2026", "lowpass=f=7000"},
      {"record_voice_over", "Clearer voice", "Making the voice clearer\u2026",
       "highpass=f=100,equalizer=f=3000:t=q:w=1:g=4"},
  };
  // In aecho the last two fields are lists joined by "|", delays in milliseconds and their decays,
  // and both need the same number of entries: "Room" has three of each. In silenceremove, the
  // negative stop_periods makes it take out pauses throughout the sound and not just at its end.
  static const Effect after[] = {
      {"surround_sound", "Echo", "Adding echo\u2026", "aecho=0.8:0.85:250:0.35"},
      {"meeting_room", "Room", "Adding a room\u2026", "aecho=0.8:0.9:40|70|110:0.3|0.25|0.2"},
      {"swap_horiz", "Reverse", "Reversing\u2026", "areverse"},
      {"content_cut", "Remove pauses", "Taking out pauses\u2026",
       "silenceremove=start_periods=1:start_threshold=-45dB:stop_periods=-1:stop_duration=0.5:stop_threshold=-45dB"},
  };
  auto effectTool = [this](const Effect& e) {
    // The texts are copied into strings that the click handler holds by value, so the handler does
    // not depend on `e` after this call returns.
    const QString busy = QString::fromUtf8(e.busy), filter = QString::fromUtf8(e.filter);
    return tool(QString::fromUtf8(e.icon), QString::fromUtf8(e.label), [this, busy, filter] { effect(busy, filter); });
  };
  // The order in this list is the order on screen. "Normalize" is placed by hand between the fades
  // and "Louder or quieter", which is why the loop below starts at 1; a new first entry in `plain`
  // would take over this place.
  std::vector<QWidget*> buttons{
      tool(QStringLiteral("trending_up"), QStringLiteral("Fade in"), [this] { fade(true); }),
      tool(QStringLiteral("trending_down"), QStringLiteral("Fade out"), [this] { fade(false); }),
      effectTool(plain[0]),
      tool(QStringLiteral("volume_up"), QStringLiteral("Louder or quieter"), [this] { gain(); }),
  };
  for (std::size_t i = 1; i < std::size(plain); ++i) buttons.push_back(effectTool(plain[i]));
  buttons.push_back(tool(QStringLiteral("tune"), QStringLiteral("Bass and treble"), [this] { equalizer(); }));
  buttons.push_back(tool(QStringLiteral("speed"), QStringLiteral("Speed"), [this] { speedOf(); }));
  for (const Effect& e : after) buttons.push_back(effectTool(e));
  // This button is kept in a member as well, because refresh() hides it when the sound has a
  // single channel.
  monoTool_ = tool(QStringLiteral("speaker"), QStringLiteral("Make mono"), [this] { mono(); });
  buttons.push_back(monoTool_);

  auto* content = new QWidget;
  auto* layout = new QVBoxLayout(content);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(0);
  layout->addWidget(smallText(QStringLiteral("Each works on the selection, or on the whole sound when nothing is selected.")));
  layout->addSpacing(8);
  layout->addWidget(wrapRow(buttons));
  return new KelvoFoldCard({.id = QStringLiteral("audio_edit.tools.effects"),
                            .icon = QStringLiteral("auto_fix_high"),
                            .title = QStringLiteral("Effects"),
                            .summary = QStringLiteral("Fades, loudness, noise, bass and treble, echo and more"),
                            .child = content});
}

QWidget* AudioEditPage::buildOutputCard() {
  auto* content = new QWidget;
  auto* layout = new QVBoxLayout(content);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->addWidget(smallText(QStringLiteral("Heard while it plays; put on the whole sound when you tap Done.")));

  volumeValue_ = new QLabel;
  layout->addWidget(valueRow(QStringLiteral("volume_up"), QStringLiteral("Volume"), volumeValue_));
  // Positions 0 to 29 stand for 0.1 to 3.0 in steps of 0.1, the same limits that setVolume()
  // clamps to. Position 9 is 0.1 + 9 * 0.1 = 1.0, shown as 100%.
  volumeSlider_ = stepSlider(29, QStringLiteral("volume"));
  // A drag keeps the draft when released; a click or a key at once.
  connect(volumeSlider_, &QSlider::valueChanged, this,
          [this](int v) { setVolume(0.1 + v * 0.1, !volumeSlider_->isSliderDown()); });
  // During a drag setVolume() is told that the slider is not released and skips the draft. Letting
  // go does not change the value again, so the draft has to be stored from this signal.
  connect(volumeSlider_, &QSlider::sliderReleased, this, [this] { keepDraft(); });
  layout->addWidget(volumeSlider_);
  layout->addWidget(smallText(QStringLiteral("Above 100% makes it louder than it was recorded.")));

  speedValue_ = new QLabel;
  layout->addWidget(valueRow(QStringLiteral("speed"), QStringLiteral("Speed Adjustment"), speedValue_));
  // Positions 0 to 30 stand for 0.5 to 2.0 in steps of 0.05; position 10 is normal speed. A change
  // of the range or step must also be made in the handler below, in refresh() and in the clamp in
  // setSpeed().
  speedSlider_ = stepSlider(30, QStringLiteral("speed"));
  connect(speedSlider_, &QSlider::valueChanged, this,
          [this](int v) { setSpeed(0.5 + v * 0.05, !speedSlider_->isSliderDown()); });
  connect(speedSlider_, &QSlider::sliderReleased, this, [this] { keepDraft(); });
  layout->addWidget(speedSlider_);

  auto* switchRow = new QWidget;
  auto* switchLayout = new QHBoxLayout(switchRow);
  switchLayout->setContentsMargins(0, 0, 0, 0);
  auto* switchTexts = new QVBoxLayout;
  switchTexts->addWidget(new QLabel(QStringLiteral("Keep Original Pitch")));
  keepPitchSubtitle_ = smallText(QString());
  switchTexts->addWidget(keepPitchSubtitle_);
  switchLayout->addLayout(switchTexts, 1);
  keepPitchSwitch_ = new Switch;
  keepPitchSwitch_->setCheckable(true);
  keepPitchSwitch_->setObjectName(QStringLiteral("keepPitch"));
  // toggled is also emitted when code changes the switch, so refresh() blocks its signals before
  // it sets the state.
  connect(keepPitchSwitch_, &QAbstractButton::toggled, this, [this](bool on) { setKeepPitch(on); });
  switchLayout->addWidget(keepPitchSwitch_);
  layout->addWidget(switchRow);
  savedLength_ = smallText(QString());
  layout->addWidget(savedLength_);

  pitchValue_ = new QLabel;
  layout->addWidget(valueRow(QStringLiteral("graphic_eq"), QStringLiteral("Pitch"), pitchValue_));
  // Positions 0 to 24 stand for -12 to 12 semitones, so the middle position 12 leaves the pitch
  // alone and 15 raises it by 3.
  pitchSlider_ = stepSlider(24, QStringLiteral("pitch"));
  connect(pitchSlider_, &QSlider::valueChanged, this,
          [this](int v) { setSemitones(v - 12, !pitchSlider_->isSliderDown()); });
  connect(pitchSlider_, &QSlider::sliderReleased, this, [this] { keepDraft(); });
  layout->addWidget(pitchSlider_);

  outputCard_ = new KelvoFoldCard({.id = QStringLiteral("audio_edit.tools.output"),
                                   .icon = QStringLiteral("graphic_eq"),
                                   .title = QStringLiteral("Volume, speed and pitch"),
                                   .summary = soundOutputSummary(volume_, speed_, semitones_),
                                   .child = content});
  return outputCard_;
}

// The search covers children at every depth and gives null when no widget has that name.
QWidget* AudioEditPage::findControl(const QString& name) const { return findChild<QWidget*>(name); }

// The one place where page state reaches the controls. It rewrites everything from the members, so
// callers change the state first and then call it, without tracking what differs. It can run
// before a sound is open: whatever reads sound_ directly is guarded by `ready`, and length() gives
// 0.
void AudioEditPage::refresh() {
  const bool busy = busy_.has_value();
  const bool ready = sound_.has_value();
  stack_->setCurrentWidget(ready ? editor_ : opening_);
  // While no sound is loaded, the opening screen shows either the spinner or the error, not both.
  // Once one is loaded, errors go to the line in the editor instead.
  spinner_->setVisible(!ready && !error_);
  openError_->setVisible(!ready && error_);
  openError_->setText(error_.value_or(QString()));

  // index_ is the current place in the history and -1 when there is none. With three files, index
  // 2 allows only undo, index 0 only redo, and index 1 both.
  undo_->setEnabled(!busy && index_ >= 1);
  redo_->setEnabled(!busy && index_ >= 0 && index_ < history_.size() - 1);
  // Done may be pressed while a step runs: it waits for the step.
  done_->setEnabled(ready && !saving() && !doneWaits_);
  // The strip reads the peaks of sound_, so it can be built only when there is a sound. Both
  // strips get the same inputs.
  if (ready) {
    const SoundStripInputs strip{sound_->peaks, 100, length(), view_, playLine_, selection_};
    waveform_->setInputs(strip);
    overview_->setInputs(strip);
  }

  play_->setEnabled(!busy);
  play_->setGlyph(playing_ ? QStringLiteral("pause") : QStringLiteral("play_arrow"));
  play_->setToolTip(playing_ ? QStringLiteral("Pause")
                    : selection_ ? QStringLiteral("Play the selection")
                                 : QStringLiteral("Play"));
  timeText_->setText(soundTime(double(playLine_)) + QStringLiteral(" of ") + soundTime(double(length())));
  selectionText_->setText(selection_ ? QStringLiteral("Selected ") + soundTime(double(selection_->first)) +
                                           QStringLiteral(" \u2013 ") + soundTime(double(selection_->second)) +
                                           QStringLiteral(" (") +
                                           soundTime(double(selection_->second - selection_->first)) + QStringLiteral(")")
                                     : QStringLiteral("Drag across the waveform to select"));
  select_->setToolTip(selection_ ? QStringLiteral("Select none") : QStringLiteral("Select all"));
  select_->setGlyph(selection_ ? QStringLiteral("deselect") : QStringLiteral("select_all"));

  busyRow_->setVisible(busy);
  busyLabel_->setText(busy_.value_or(QString()) + (doneWaits_ ? QStringLiteral(" then Done") : QString()));
  errorLabel_->setVisible(ready && error_);
  errorLabel_->setText(error_.value_or(QString()));
  // Tools are off while a job runs, as each step builds on the current working file, which the job
  // may be about to replace.
  for (QPushButton* button : tools_) button->setEnabled(!busy);
  monoTool_->setVisible(ready && sound_->channels > 1);

  {
    // Without the blockers, setting a slider here would call its setter, which calls refresh()
    // again and may store a draft. It would also overwrite a value lying between two positions
    // with the rounded one.
    const QSignalBlocker blockVolume(volumeSlider_), blockSpeed(speedSlider_), blockPitch(pitchSlider_),
        blockSwitch(keepPitchSwitch_);
    // A slider being dragged is left alone so that its handle stays under the pointer. The others
    // are placed by the inverse of their handlers' formulas. Rounding matters, since (0.3 - 0.1) /
    // 0.1 comes out just below 2 in floating point and a plain cast would give position 1.
    if (!volumeSlider_->isSliderDown()) volumeSlider_->setValue(int(std::lround((volume_ - 0.1) / 0.1)));
    if (!speedSlider_->isSliderDown()) speedSlider_->setValue(int(std::lround((speed_ - 0.5) / 0.05)));
    if (!pitchSlider_->isSliderDown()) pitchSlider_->setValue(int(std::lround(semitones_)) + 12);
    keepPitchSwitch_->setChecked(keepPitch_);
  }
  // The output controls are not in tools_, so they are disabled separately here.
  for (QWidget* control : std::initializer_list<QWidget*>{volumeSlider_, speedSlider_, pitchSlider_, keepPitchSwitch_})
    control->setEnabled(!busy);
  volumeValue_->setText(QString::number(std::lround(volume_ * 100)) + QStringLiteral("%"));
  speedValue_->setText(soundSpeedLabel(speed_));
  pitchValue_->setText(soundPitchLabel(semitones_));
  keepPitchSubtitle_->setText(keepPitch_ ? QStringLiteral("The pitch stays as recorded at any speed.")
                                         : QStringLiteral("The pitch moves with the speed: 2\u00D7 is an octave "
                                                          "higher, 0.5\u00D7 an octave lower."));
  // Speed alone changes the length: 60 seconds at 1.5 are saved as 40, whether or not the pitch is
  // kept. setSpeed() holds the divisor at 0.5 or more.
  savedLength_->setText(QStringLiteral("Saved length: ") + soundTime(double(length()) / speed_) + QStringLiteral("."));
  outputCard_->setSummary(soundOutputSummary(volume_, speed_, semitones_));
  // Emitted last, so that a listener finds the controls already matching the page's state.
  emit refreshed();
}

}  // namespace kelvo
