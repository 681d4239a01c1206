/*
 * Runs a settings row whose edits stay provisional until saved. params_ holds what the owner
 * stored and chosen_ the step picked here; shownStep() prefers chosen_, and refresh() brings the
 * label, buttons and editor in line with both. edit() settles another open row, then claims the
 * shared openRow() slot; slider moves update chosen_; save() or undo() ends in close(), which
 * frees the slot. Asking the user suspends a coroutine, so the rows are held by QPointer and
 * checked again afterwards.
 */
#include "cards/step_slider.h"

#include "background.h"
#include "controls/control.h"
#include "controls/value_slider.h"
#include "help_toggle.h"
#include "icon_button.h"
#include "switch_button.h"
#include "text/plain_label.h"
#include "text_style.h"
#include "theme_controller.h"

#include <QEasingCurve>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

namespace kelvo {

namespace {

// Allocated once and never deleted, so the slot stays valid for rows destroyed late in program
// exit. The QPointer turns null when its row is gone.
QPointer<KelvoStepSlider>& openRow() {
  static auto* row = new QPointer<KelvoStepSlider>;
  return *row;
}

StepSliderPrompt& prompt() {
  static auto* current = new StepSliderPrompt(askToSettle);
  return *current;
}

// Rounds to the nearest step: 2.9999 becomes 3, where a plain cast would give 2.
int roundStep(double value) { return static_cast<int>(std::lround(value)); }

}  // namespace

// --- SaveTick --------------------------------------------------------------

SaveTick::SaveTick(QWidget* parent) : QAbstractButton(parent) {
  setToolTip(QStringLiteral("Save"));
  setAccessibleName(QStringLiteral("Save"));
  setCursor(Qt::PointingHandCursor);
  setFixedSize(sizeHint());
}

void SaveTick::setScale(double scale) {
  scale_ = scale;
  update();
}

QPainterPath SaveTick::checkMark(double w, double h) {
  QPainterPath path(QPointF(0.16 * w, 0.54 * h));
  path.lineTo(0.40 * w, 0.77 * h);
  path.lineTo(0.86 * w, 0.26 * h);
  return path;
}

void SaveTick::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  // The origin moves to the centre before scaling, so the tick swells in place. Its 32-unit box at
  // the peak scale of 1.25 is 40 wide, which just fills the button.
  p.translate(width() / 2.0, height() / 2.0);
  p.scale(scale_, scale_);
  p.translate(-16, -16);
  p.setPen(QPen(QColor::fromRgba(0xFF2E7D32), 0.16 * 32, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
  p.drawPath(checkMark(32, 32));
}

// --- KelvoStepSlider ---------------------------------------------------------

KelvoStepSlider* KelvoStepSlider::openStepSlider() { return openRow().data(); }

// An empty function restores askToSettle, so settle() can call prompt() without a check.
void KelvoStepSlider::setPrompt(StepSliderPrompt next) { prompt() = next ? std::move(next) : StepSliderPrompt(askToSettle); }

KelvoStepSlider::KelvoStepSlider(Params params, QWidget* parent) : QWidget(parent), params_(std::move(params)) {
  params_.steps = std::max(2, params_.steps);
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(4, 8, 0, 4);
  column->setSpacing(0);

  auto* line = new QHBoxLayout;
  line->setSpacing(0);
  auto* icon = plainLabel(params_.icon);
  styleGlyph(icon, 24, &ColorScheme::onSurfaceVariant);
  line->addWidget(icon);
  line->addSpacing(12);
  valueLabel_ = plainLabel();
  line->addWidget(settingsTitleColumn(plainLabel(params_.title), valueLabel_), 1);
  helpToggle_ = new HelpToggle;
  line->addWidget(helpToggle_);
  editButton_ = new IconButton(QStringLiteral("edit"));
  line->addWidget(editButton_);
  if (params_.on.has_value()) {
    switch_ = new Switch;
    line->addWidget(switch_);
    connect(switch_, &QAbstractButton::clicked, this, [this](bool state) {
      {
        // The click has already flipped the switch. It is put back to the owner's state, with
        // signals blocked, and moves only when refresh() shows a value brought by setOn().
        const QSignalBlocker block(switch_);
        switch_->setChecked(params_.on.value_or(false));
      }
      // Switching off drops an open edit before the owner is told.
      if (!state && editing_) undo();
      if (params_.onSwitch) params_.onSwitch(state);
    });
  }
  column->addLayout(line);

  helpText_ = new HelpText(params_.help, this);
  helpText_->setVisible(false);
  column->addWidget(helpText_);
  connect(helpToggle_, &QAbstractButton::clicked, this, [this] { helpText_->setVisible(helpToggle_->open()); });
  connect(editButton_, &QAbstractButton::clicked, this, [this] { startLogged(edit(), "step slider"); });

  // One pulse is one cycle of the animation: a 700 ms eased swell from 1.0
  // to 1.25, then the same way back, repeated without a jump.
  pulse_ = new QVariantAnimation(this);
  pulse_->setStartValue(0.0);
  pulse_->setEndValue(1.0);
  pulse_->setDuration(2 * kPulseHalfMs);
  pulse_->setLoopCount(-1);
  connect(pulse_, &QVariantAnimation::valueChanged, this, [this](const QVariant& v) {
    // edit() starts the pulse before refresh() builds the editor for the first time, so there may
    // be no button yet.
    if (saveButton_ != nullptr) saveButton_->setScale(pulseScaleAt(v.toDouble()));
  });
  refresh();
}

KelvoStepSlider::~KelvoStepSlider() {
  if (openRow() == this) openRow().clear();
}

// A step outside the range is shown as the nearest one: with 5 steps, 9 shows as 4 and -1 as 0.
// params_.value itself is left as it was.
int KelvoStepSlider::shownStep() const { return std::clamp(chosen_.value_or(params_.value), 0, params_.steps - 1); }

QString KelvoStepSlider::valueText() const {
  if (isOff()) return QStringLiteral("Off");
  return params_.describe ? params_.describe(shownStep(), chosen_.has_value()) : QString();
}

// Folds the progress into a rise and a fall. 0.25 and 0.75 both give half 0.5, eased to 0.5, so
// 1.125; 0.5 gives the peak 1.25; 0 and 1 both give 1.0, which lets the loop join.
double KelvoStepSlider::pulseScaleAt(double progress) {
  const double half = progress < 0.5 ? progress * 2 : (1 - progress) * 2;
  static const QEasingCurve swell(QEasingCurve::InOutCubic);
  return 1.0 + 0.25 * swell.valueForProgress(std::clamp(half, 0.0, 1.0));
}

double KelvoStepSlider::pulseScale() const { return saveButton_ != nullptr ? saveButton_->scale() : 1.0; }

void KelvoStepSlider::buildEditor() {
  editor_ = new QWidget(this);
  auto* line = new QHBoxLayout(editor_);
  line->setContentsMargins(0, 0, 0, 0);
  const int last = params_.steps - 1;
  auto words = [this](double v) { return params_.describe ? params_.describe(roundStep(v), true) : QString(); };
  slider_ = new KelvoValueSlider({static_cast<double>(shownStep()), static_cast<double>(last), last,
                                  [this](double v) {
                                    chosen_ = roundStep(v);
                                    refresh();
                                  },
                                  words, words});
  line->addWidget(slider_, 1);
  saveButton_ = new SaveTick;
  line->addWidget(saveButton_);
  connect(saveButton_, &QAbstractButton::clicked, this, &KelvoStepSlider::save);
  static_cast<QVBoxLayout*>(layout())->addWidget(editor_);
}

void KelvoStepSlider::refresh() {
  const ThemeData& theme = themeOf(this);
  valueLabel_->setText(valueText());
  if (isOff()) {
    styleLabel(valueLabel_, theme.text.bodyMedium, &ColorScheme::onSurfaceVariant);
  } else {
    styleLabel(valueLabel_, theme.text.bodyLarge.withWeight(600), &ColorScheme::primary);
  }
  editButton_->setVisible(!editing_);
  editButton_->setEnabled(!isOff());
  editButton_->setToolTip(isOff() ? QStringLiteral("Turn it on to change it") : QStringLiteral("Change it"));
  if (switch_ != nullptr) {
    const QSignalBlocker block(switch_);
    switch_->setChecked(params_.on.value_or(false));
    switch_->setEnabled(static_cast<bool>(params_.onSwitch));
  }
  const bool showEditor = editing_ && !isOff();
  // Built on first use and then only shown or hidden, so the slider needs the current step again
  // at each refresh.
  if (showEditor && editor_ == nullptr) buildEditor();
  if (editor_ != nullptr) {
    editor_->setVisible(showEditor);
    slider_->setValue(shownStep());
  }
}

QCoro::Task<void> KelvoStepSlider::edit() {
  // The row can be destroyed while the question is open, so after the wait self is checked before
  // any member is touched.
  QPointer<KelvoStepSlider> self(this);
  QPointer<KelvoStepSlider> open = openRow();
  if (open && open != this) {
    auto settling = settle(open, this);
    const bool go = co_await std::move(settling);
    if (!go) co_return;
  }
  if (!self) co_return;
  openRow() = self;
  self->editing_ = true;
  // Starting from the stored step keeps changed() false until another step is picked, so leaving
  // an untouched editor asks nothing.
  self->chosen_ = self->params_.value;
  self->pulse_->start();
  self->refresh();
}

// Leaves chosen_ set, so the row goes on showing the saved step until setValue() drops it; undo()
// clears it at once.
void KelvoStepSlider::save() {
  const int step = shownStep();
  if (params_.onSave) params_.onSave(step);
  close();
}

void KelvoStepSlider::close() {
  if (openRow() == this) openRow().clear();
  pulse_->stop();
  if (saveButton_ != nullptr) saveButton_->setScale(1.0);
  editing_ = false;
  refresh();
}

void KelvoStepSlider::undo() {
  chosen_.reset();
  close();
}

// Answers whether the caller may open its editor. An unchanged row closes without a question, and
// a row destroyed meanwhile counts as settled. "keep" or a dismissed dialog leaves the row open
// and answers false.
QCoro::Task<bool> KelvoStepSlider::settle(QPointer<KelvoStepSlider> row, QWidget* context) {
  if (!row) co_return true;
  if (!row->changed()) {
    row->undo();
    co_return true;
  }
  StepSliderQuestion question{row->params_.title, row->params_.describe(row->params_.value, false),
                              row->params_.describe(row->shownStep(), true)};
  auto asking = prompt()(context, std::move(question));
  const std::optional<QString> answer = co_await std::move(asking);
  if (!row) co_return true;
  if (answer == QStringLiteral("save")) {
    row->save();
    co_return true;
  }
  if (answer == QStringLiteral("undo")) {
    row->undo();
    co_return true;
  }
  co_return false;
}

void KelvoStepSlider::setValue(int value) {
  // After a save, chosen_ bridges the gap until the owner catches up. With 2 stored and 4 saved,
  // setValue(2) keeps showing 4, while 4 confirms it and 3 overrides it; both drop chosen_.
  if (!editing_ && chosen_.has_value() && (value == *chosen_ || value != params_.value)) chosen_.reset();
  if (editing_) {
    // While the editor is open nothing changes but the stored step.
    params_.value = value;
    return;
  }
  params_.value = value;
  refresh();
}

void KelvoStepSlider::setOn(std::optional<bool> on) {
  params_.on = on;
  refresh();
}

}  // namespace kelvo
