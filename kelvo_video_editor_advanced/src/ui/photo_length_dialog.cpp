/*
 * Builds a two-choice dialog and closes its route with one double: a typed length or the marker
 * for the end. A change of choice or text leads to refresh, which derives the error, the field's
 * state and the Next button from answer(). next() asks answer() again before closing, so what is
 * shown and what is returned follow the same rule. askPhotoLength wraps this in a task for the
 * caller.
 */
#include "ui/photo_length_dialog.h"

#include "ui/number_field.h"

#include "dialogs/dialog_frame.h"
#include "dialogs/dialogs.h"
#include "kit_style.h"
#include "navigation/routes.h"
#include "controls/control.h"
#include "theme_controller.h"

#include <QButtonGroup>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

namespace kelvo {

namespace {
// Both limits are inclusive, and the error label spells them out as text, so the two must change
// together.
constexpr double kShortest = 0.2;
constexpr double kLongest = 14400;
}  // namespace

PhotoLengthDialog::PhotoLengthDialog(int photos, const QString& fills, QWidget* parent) : QWidget(parent) {
  const ThemeData& theme = themeOf(this);
  auto* content = new QWidget;
  auto* layout = new QVBoxLayout(content);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(8);
  auto* group = new QButtonGroup(content);
  forLength_ = new QRadioButton(QStringLiteral("For a length"));
  // Checked before the toggled signal is connected, so refresh does not run while the widgets it
  // uses are still missing.
  forLength_->setChecked(true);
  group->addButton(forLength_);
  layout->addWidget(forLength_);
  seconds_ = new NumberField(QString(), QStringLiteral("seconds"), QStringLiteral("5"));
  seconds_->setContentsMargins(28, 0, 0, 0);
  layout->addWidget(seconds_);
  error_ = new QLabel(QStringLiteral("Use 0.2 to 14400."));
  error_->setContentsMargins(28, 0, 0, 0);
  colourText(error_, &ColorScheme::error);
  error_->setFont(theme.text.bodySmall.font());
  layout->addWidget(error_);
  untilEnd_ = new QRadioButton(QStringLiteral("Until the end of ") + fills);
  group->addButton(untilEnd_);
  layout->addWidget(untilEnd_);
  if (photos >= 2) {
    auto* subtitle = new QLabel(QStringLiteral("One after another, sharing the time left equally"));
    subtitle->setContentsMargins(28, 0, 0, 0);
    subtitle->setWordWrap(true);
    subtitle->setFont(theme.text.bodySmall.font());
    subtitle->setObjectName(QStringLiteral("Subtitle"));
    layout->addWidget(subtitle);
  }
  // One connection covers both choices: the group is exclusive, so switching either way toggles
  // this button, and the other one's state is already up to date here.
  connect(forLength_, &QRadioButton::toggled, this, [this] {
    untilTheEnd_ = untilEnd_->isChecked();
    refresh();
  });
  connect(seconds_->field(), &QLineEdit::textChanged, this, [this] { refresh(); });
  connect(seconds_->field(), &QLineEdit::returnPressed, this, [this] { next(); });

  cancel_ = closingButton(QStringLiteral("Cancel"), ButtonKind::Text, std::any());
  next_ = new QPushButton(QStringLiteral("Next"));
  setButtonKind(next_, ButtonKind::Filled);
  next_->setMinimumHeight(44);
  connect(next_, &QAbstractButton::clicked, this, [this] { next(); });

  frame_ = new KelvoDialogFrame({.icon = DialogIcon{QStringLiteral("timer")},
                                 .title = dialogText(photos == 1 ? QStringLiteral("How long does the photo show?")
                                                                 : QStringLiteral("How long does each photo show?")),
                                 .content = content,
                                 .actions = {cancel_, next_}});
  auto* outer = new QVBoxLayout(this);
  outer->setContentsMargins(0, 0, 0, 0);
  outer->addWidget(frame_);
  seconds_->field()->selectAll();
  // The error label starts out visible; this first pass hides it, since the initial "5" is valid.
  refresh();
}

// The marker -1 lies outside the accepted range, so a typed "-1" gives nothing and cannot be
// mistaken for it. "0,2" is read as 0.2 and just passes.
std::optional<double> PhotoLengthDialog::answer() const {
  if (untilTheEnd_) return kUntilTheEnd;
  const std::optional<double> seconds = seconds_->number();
  if (seconds && *seconds >= kShortest && *seconds <= kLongest) return seconds;
  return std::nullopt;
}

// With the end chosen the answer is valid whatever the field holds, so a bad text such as "0"
// shows no error then; it stays in the disabled field and counts again on switching back.
void PhotoLengthDialog::refresh() {
  const bool valid = answer().has_value();
  seconds_->field()->setEnabled(!untilTheEnd_);
  error_->setVisible(!valid);
  setFieldError(seconds_->field(), !valid);
  next_->setEnabled(valid);
}

// Return in the field arrives here even while Next is disabled, so an invalid value must be
// stopped here too.
void PhotoLengthDialog::next() {
  if (const std::optional<double> value = answer()) closeRouteOf(this, *value);
}

void PhotoLengthDialog::showEvent(QShowEvent* event) {
  QWidget::showEvent(event);
  if (!untilTheEnd_) {
    seconds_->field()->setFocus();
    seconds_->field()->selectAll();
  }
}

QSize PhotoLengthDialog::sizeHint() const { return frame_->sizeHint(); }

int PhotoLengthDialog::heightForWidth(int width) const { return frame_->heightForWidth(width); }

QCoro::Task<std::optional<double>> askPhotoLength(const QWidget* context, int photos, QString fills) {
  KelvoDialogOptions options;
  // Captures by value, so the builder does not depend on this call's arguments when it runs.
  options.builder = [photos, fills] { return new PhotoLengthDialog(photos, fills); };
  auto shown = kelvoDialog<double>(context, std::move(options));
  co_return co_await std::move(shown);
}

}  // namespace kelvo
