/*
 * Runs modal questions as coroutines: a page widget is built, pushed as a route, and the value the
 * route closes with becomes the awaited answer. The typed askers go through kelvoDialog, which
 * reads an empty or differently typed value as no answer, so the type a button closes with must
 * match the type its asker awaits. KelvoTextDialog is the page behind askText and askNumber. Its
 * edits pass through changed(), refresh() and error() to set the OK button and the shown reason,
 * and ok() asks error() again before it closes the route.
 */
#include "dialogs/dialogs.h"

#include "controls/control.h"
#include "icon_button.h"
#include "look/emoji.h"
#include "text/plain_label.h"
#include "text/text_lines.h"
#include "theme_controller.h"

#include <QEvent>
#include <QLabel>
#include <QRegularExpression>
#include <QRegularExpressionValidator>
#include <QVBoxLayout>

#include <algorithm>
#include <charconv>
#include <cmath>

namespace kelvo {

namespace {

QColor orFallback(const QColor& colour, const QColor& fallback) { return colour.isValid() ? colour : fallback; }

std::optional<double> parseNumber(const QString& text, bool decimal) {
  static const QRegularExpression whole(QStringLiteral("^-?[0-9]+$"));
  static const QRegularExpression fraction(QStringLiteral("^-?([0-9]+(\\.[0-9]*)?|\\.[0-9]+)$"));
  if (!(decimal ? fraction : whole).match(text).hasMatch()) return std::nullopt;
  bool ok = false;
  const double value = text.toDouble(&ok);
  // A run of several hundred digits matches the pattern yet is too large for a double, so the
  // conversion is checked as well.
  if (!ok || !std::isfinite(value)) return std::nullopt;
  return value;
}

}  // namespace

// A given builder replaces the frame made here, so icon, title, content and actions are then
// ignored; dismissible applies either way.
QCoro::Task<std::any> showKelvoDialog(const QWidget* context, KelvoDialogOptions options) {
  PageBuilder builder;
  if (options.builder) {
    builder = std::move(options.builder);
  } else {
    // The parts are captured by copy and the widgets are made only when the builder runs, so no
    // widget exists before the page is wanted.
    builder = [icon = options.icon, title = options.title, content = options.content, actions = options.actions] {
      KelvoDialogFrame::Parts parts;
      parts.icon = icon;
      if (!title.isEmpty()) parts.title = dialogText(title);
      if (!content.isEmpty()) parts.content = dialogText(content);
      if (actions) parts.actions = actions();
      return new KelvoDialogFrame(std::move(parts));
    };
  }
  auto shown = pushOnRoot(context, std::make_unique<DialogRoute>(std::move(builder), options.dismissible));
  std::any answer = co_await std::move(shown);
  co_return answer;
}

// Cancel closes with false and dismissal closes with nothing; value_or(false) makes both a "no",
// so true comes only from the confirm button.
QCoro::Task<bool> kelvoConfirm(const QWidget* context, QString title, QString message, ConfirmOptions options) {
  const ColorScheme& s = themeOf().scheme;
  KelvoDialogOptions dialog;
  dialog.title = std::move(title);
  dialog.content = std::move(message);
  dialog.dismissible = true;
  if (!options.icon.isEmpty()) dialog.icon = DialogIcon{options.icon, options.destructive ? s.error : QColor()};
  // The scheme is captured by copy, so the buttons take their colours from the theme as it was
  // when the question was asked.
  dialog.actions = [options, s] {
    QPushButton* cancel = closingButton(options.cancelLabel, ButtonKind::Text, false);
    QPushButton* confirm = closingButton(options.confirmLabel, ButtonKind::Filled, true);
    markChoice(cancel, ChoiceKind::Keeps);
    if (options.destructive) {
      setDialogButtonColours(confirm, s.error, s.onError);
      markChoice(confirm, ChoiceKind::Loses);
    }
    return std::vector<QAbstractButton*>{cancel, confirm};
  };
  // any_cast matches the exact type, so both buttons must close with a bool; an int 1 would count
  // as no answer and end as false.
  auto shown = kelvoDialog<bool>(context, std::move(dialog));
  const std::optional<bool> answer = co_await std::move(shown);
  co_return answer.value_or(false);
}

// Each row is filled by position: input hints, capitalisation, allowed characters, emoji fixer,
// trimmed, autocorrect. The last three are all bools, so swapping two of them still compiles.
TextKindTraits textKindTraits(KelvoTextKind kind, bool decimal) {
  using C = TextKindTraits::Capitalisation;
  switch (kind) {
    case KelvoTextKind::Plain: return {Qt::ImhNone, C::Sentences, {}, false, true, true};
    case KelvoTextKind::Name: return {Qt::ImhNone, C::Words, {}, true, true, true};
    case KelvoTextKind::Message: return {Qt::ImhMultiLine, C::Sentences, {}, true, true, true};
    case KelvoTextKind::Number:
      // The class limits which characters can be typed, not their order: "1-2" can be entered, and
      // parseNumber() then turns it down.
      return {decimal ? Qt::ImhFormattedNumbersOnly : Qt::ImhDigitsOnly, C::None,
              decimal ? QStringLiteral("[0-9.,-]") : QStringLiteral("[0-9-]"), false, true, true};
    case KelvoTextKind::Password:
      return {Qt::ImhSensitiveData | Qt::ImhNoPredictiveText | Qt::ImhNoAutoUppercase, C::None, {}, false, false, false};
    case KelvoTextKind::Phone: return {Qt::ImhDialableCharactersOnly, C::None, {}, false, true, true};
    case KelvoTextKind::Pin: return {Qt::ImhDigitsOnly, C::None, QStringLiteral("[0-9]"), false, true, true};
    case KelvoTextKind::PublicPin: return {Qt::ImhDigitsOnly, C::None, PublicPinInput::allowed(), false, true, true};
    case KelvoTextKind::Url:
      return {Qt::ImhUrlCharactersOnly | Qt::ImhNoPredictiveText | Qt::ImhNoAutoUppercase, C::None, {}, false, true,
              false};
  }
  // Reached only by a value outside the enumerators, which is treated as Plain. With no default
  // case in the switch, compilers can warn when a new kind is left out.
  return {Qt::ImhNone, C::Sentences, {}, false, true, true};
}

// Everything but 0 to 9 is dropped, including a typed or pasted "T", so "T12-34" gives "T1234"
// with a single prefix. Text without digits gives an empty string rather than a bare "T", which
// lets error() see it as empty.
QString PublicPinInput::pin(const QString& text) {
  QString digits;
  for (QChar c : text) {
    if (c >= QLatin1Char('0') && c <= QLatin1Char('9')) digits.append(c);
  }
  return digits.isEmpty() ? QString() : QStringLiteral("T") + digits;
}

QString numberText(double value) {
  // Below 9.0e15 a double still holds each whole number exactly (the limit is 2^53, about
  // 9.007e15) and the cast fits a qint64. 14400.0 gives "14400"; 0.2 fails the trunc test and goes
  // on to to_chars.
  if (std::isfinite(value) && value == std::trunc(value) && std::fabs(value) < 9.0e15) {
    return QString::number(static_cast<qint64>(value));
  }
  // The shortest form of a double needs at most 24 characters, so 64 cannot run out. to_chars adds
  // no terminating zero, hence the length taken from result.ptr.
  char buffer[64];
  const auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
  return QString::fromLatin1(buffer, static_cast<qsizetype>(result.ptr - buffer));
}

// Builds either line_ or lines_, leaving the other null for good; the other methods tell the two
// modes apart by that. The steps run in order: field, buttons, signals, then refresh(), which
// needs all of them.
KelvoTextDialog::KelvoTextDialog(Settings settings, QWidget* parent) : QWidget(parent), settings_(std::move(settings)) {
  const ThemeData& theme = themeOf(this);
  const TextKindTraits traits = textKindTraits(settings_.kind, settings_.decimal);
  const bool password = settings_.kind == KelvoTextKind::Password;
  // A password stays on one line even if multiline is set, since QPlainTextEdit has no echo mode
  // to hide the text.
  const bool multi = settings_.multiline && !password;

  auto* body = new QWidget;
  auto* column = new QVBoxLayout(body);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(4);
  if (!settings_.label.isEmpty()) {
    auto* label = plainLabel(settings_.label);
    styleLabel(label, theme.text.bodySmall, &ColorScheme::primary);
    column->addWidget(label);
  }
  QWidget* field = nullptr;
  if (multi) {
    lines_ = new QPlainTextEdit;
    lines_->setPlainText(settings_.initial);
    lines_->selectAll();
    lines_->setPlaceholderText(settings_.hint);
    // Tab would otherwise be typed into the text instead of moving on to the buttons.
    lines_->setTabChangesFocus(true);
    lines_->setInputMethodHints(traits.inputHints);
    lines_->setAccessibleName(settings_.label);
    if (traits.emojiFixer) KelvoEmoji::attach(lines_);
    field = lines_;
  } else {
    line_ = new QLineEdit;
    line_->setText(settings_.initial);
    line_->selectAll();
    line_->setPlaceholderText(settings_.hint);
    line_->setInputMethodHints(traits.inputHints);
    line_->setAccessibleName(settings_.label);
    if (!traits.allowed.isEmpty()) {
      // The star makes empty text acceptable too. That matters because QLineEdit emits
      // returnPressed only for text its validator accepts, and Return on an empty field should
      // reach ok() and show the reason.
      line_->setValidator(new QRegularExpressionValidator(QRegularExpression(QStringLiteral("^") + traits.allowed +
                                                                             QStringLiteral("*$")),
                                                          line_));
    }
    if (traits.emojiFixer) KelvoEmoji::attach(line_);
    if (password) {
      line_->setEchoMode(QLineEdit::Password);
      eye_ = new IconButton(QStringLiteral("visibility"), QStringLiteral("Show"), line_);
      // Clicking the eye must not take the focus, so typing can go on where it was.
      eye_->setFocusPolicy(Qt::NoFocus);
      connect(eye_, &QAbstractButton::clicked, this, &KelvoTextDialog::toggleHidden);
      line_->setTextMargins(0, 0, 40, 0);
    }
    if (settings_.kind == KelvoTextKind::PublicPin) {
      // The "T" is a label laid over the field and not part of text(); PublicPinInput::pin() puts
      // it into the answer. The left margin below keeps the digits clear of it.
      prefix_ = plainLabel(QStringLiteral("T"), line_);
      QFont bold = line_->font();
      bold.setWeight(QFont::Bold);
      prefix_->setFont(bold);
      prefix_->adjustSize();
      line_->setTextMargins(prefix_->width() + 2, 0, 0, 0);
    }
    connect(line_, &QLineEdit::returnPressed, this, &KelvoTextDialog::ok);
    line_->installEventFilter(this);
    field = line_;
  }
  column->addWidget(field);
  errorLabel_ = plainLabel();
  errorLabel_->setWordWrap(true);
  styleLabel(errorLabel_, theme.text.bodySmall, &ColorScheme::error);
  // Room for two lines and 2 pixels; a longer reason from the caller's check is cut off there.
  errorLabel_->setMaximumHeight(QFontMetrics(errorLabel_->font()).lineSpacing() * 2 + 2);
  errorLabel_->hide();
  column->addWidget(errorLabel_);
  if (!settings_.below.isEmpty()) {
    column->addSpacing(4);
    auto* below = plainLabel(settings_.below);
    below->setWordWrap(true);
    styleLabel(below, theme.text.bodySmall, ThemeColour([](const ThemeData& t) {
                 return orFallback(t.scheme.onSurfaceVariant, t.scheme.onSurface);
               }));
    column->addWidget(below);
  }

  // An empty std::any fits no answer type, so Cancel looks the same to the caller as a dismissal.
  auto* cancel = closingButton(QStringLiteral("Cancel"), ButtonKind::Text, std::any());
  auto* okButton = new QPushButton(settings_.okLabel);
  setButtonKind(okButton, ButtonKind::Filled);
  // OK is a plain button and not a closing one, because ok() has to check the text before the
  // route may close.
  connect(okButton, &QPushButton::clicked, this, &KelvoTextDialog::ok);
  cancel_ = cancel;
  ok_ = okButton;

  frame_ = new KelvoDialogFrame({.icon = std::nullopt,
                                 .title = dialogText(settings_.title),
                                 .content = body,
                                 .actions = {cancel, okButton}});
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->addWidget(frame_);
  setMaximumWidth(460);

  // Connected only after the starting text and selection are set, so filling the field does not
  // count as a touch and a fresh dialog shows no error. From here on even moving the caret counts.
  if (line_ != nullptr) {
    connect(line_, &QLineEdit::textChanged, this, &KelvoTextDialog::changed);
    connect(line_, &QLineEdit::cursorPositionChanged, this, &KelvoTextDialog::changed);
    connect(line_, &QLineEdit::selectionChanged, this, &KelvoTextDialog::changed);
  } else {
    connect(lines_, &QPlainTextEdit::textChanged, this, &KelvoTextDialog::changed);
    connect(lines_, &QPlainTextEdit::cursorPositionChanged, this, &KelvoTextDialog::changed);
    fitLines();
  }
  setFocusProxy(field);
  // Sets the OK button for the starting text: an empty field that needs text opens with OK
  // disabled and, as touched_ is still false, no reason shown.
  refresh();
}

// A field that has the focus loses it while the widget goes, after this
// dialog's own part has gone: what it then reports must not reach it.
KelvoTextDialog::~KelvoTextDialog() {
  // The null signal and slot cut all connections from the field to this dialog and leave other
  // receivers connected.
  if (line_) disconnect(line_, nullptr, this, nullptr);
  if (lines_) disconnect(lines_, nullptr, this, nullptr);
}

// A bound alone is enough, whatever the kind. error() and ok() both ask this, so the check made
// and the type of the answer stay in step.
bool KelvoTextDialog::numberMode() const {
  return settings_.kind == KelvoTextKind::Number || settings_.min.has_value() || settings_.max.has_value();
}

QString KelvoTextDialog::text() const { return line_ != nullptr ? line_->text() : lines_->toPlainText(); }

// Spaces can belong to a password, so it is returned as typed. A public pin is rebuilt from its
// digits, and other text loses its outer white space.
QString KelvoTextDialog::trimmed() const {
  const QString typed = text();
  if (settings_.kind == KelvoTextKind::Password) return typed;
  if (settings_.kind == KelvoTextKind::PublicPin) return PublicPinInput::pin(typed);
  return typed.trimmed();
}

// In number mode allowEmpty and check are not consulted: an empty field is refused and only shape
// and bounds count. Bounds are inclusive, so with 1 to 5, "5" passes and "6" gives "Use 1 to 5."
QString KelvoTextDialog::error() const {
  const QString value = trimmed();
  if (numberMode()) {
    if (value.isEmpty()) return QStringLiteral("Type a number.");
    const std::optional<double> number = parseNumber(value, settings_.decimal);
    if (!number) return settings_.decimal ? QStringLiteral("A number.") : QStringLiteral("A whole number.");
    const bool below = settings_.min && *number < *settings_.min;
    const bool above = settings_.max && *number > *settings_.max;
    if (below || above) {
      if (settings_.min && settings_.max) {
        return QStringLiteral("Use ") + numberText(*settings_.min) + QStringLiteral(" to ") +
               numberText(*settings_.max) + QStringLiteral(".");
      }
      if (settings_.max) return QStringLiteral("At most ") + numberText(*settings_.max) + QStringLiteral(".");
      return QStringLiteral("At least ") + numberText(*settings_.min) + QStringLiteral(".");
    }
    return {};
  }
  if (value.isEmpty() && !settings_.allowEmpty) return QStringLiteral("Type something.");
  // Runs again on edits and caret moves as well as on OK, so a check should be quick and free of
  // side effects.
  if (settings_.check) return settings_.check(value);
  return {};
}

void KelvoTextDialog::changed() {
  touched_ = true;
  if (lines_ != nullptr) fitLines();
  refresh();
}

// The button follows the reason at once, while the text and the field's error look wait for
// touched_.
void KelvoTextDialog::refresh() {
  const QString reason = error();
  ok_->setEnabled(reason.isEmpty());
  const bool show = touched_ && !reason.isEmpty();
  errorLabel_->setText(show ? reason : QString());
  errorLabel_->setVisible(show);
  QWidget* field = line_ != nullptr ? static_cast<QWidget*>(line_) : lines_;
  // The field is restyled and repainted only when its error state flips, not at each keystroke.
  if (fieldHasError(field) != show) {
    setFieldError(field, show);
    field->update();
  }
}

// Return in the field gets here even while the OK button is disabled, so the check is made again.
// Setting touched_ makes refresh() show why nothing closed.
void KelvoTextDialog::ok() {
  const QString reason = error();
  if (!reason.isEmpty()) {
    touched_ = true;
    refresh();
    return;
  }
  if (numberMode()) {
    // The optional can be dereferenced because error() was empty, which in number mode means this
    // same text has just been parsed.
    closeRouteOf(this, NumberAnswer{*parseNumber(trimmed(), settings_.decimal)});
  } else {
    closeRouteOf(this, trimmed());
  }
}

void KelvoTextDialog::toggleHidden() {
  hidden_ = !hidden_;
  line_->setEchoMode(hidden_ ? QLineEdit::Password : QLineEdit::Normal);
  // Glyph and tooltip name what the next click does, not the present state.
  eye_->setGlyph(hidden_ ? QStringLiteral("visibility") : QStringLiteral("visibility_off"));
  eye_->setToolTip(hidden_ ? QStringLiteral("Show") : QStringLiteral("Hide"));
}

void KelvoTextDialog::fitLines() { fitToLines(lines_, 5); }

int KelvoTextDialog::heightForWidth(int width) const { return frame_->heightForWidth(width); }

QSize KelvoTextDialog::sizeHint() const { return QSize(460, heightForWidth(460)); }

// The field's children sit outside any layout and must be placed again when it is resized or
// shown. The event is only watched and still reaches the field.
bool KelvoTextDialog::eventFilter(QObject* watched, QEvent* event) {
  if (watched == line_ && (event->type() == QEvent::Resize || event->type() == QEvent::Show)) placeInField();
  return QWidget::eventFilter(watched, event);
}

// The eye button at the end of the field, the pin's "T" at its start.
void KelvoTextDialog::placeInField() {
  if (eye_ != nullptr) {
    const QSize size = eye_->sizeHint();
    // Centred in height, 4 from the right edge: in a field 400 by 48, a 40 by 40 button goes to x
    // 356, y 4.
    eye_->setGeometry(line_->width() - size.width() - 4, (line_->height() - size.height()) / 2, size.width(),
                      size.height());
  }
  if (prefix_ != nullptr) {
    const int left = static_cast<int>(themeOf(this).field.contentInsets.left());
    prefix_->move(left, (line_->height() - prefix_->height()) / 2);
  }
}

// Meant for kinds other than Number: for those, without bounds, ok() closes with a QString, the
// one type awaited here.
QCoro::Task<std::optional<QString>> askText(const QWidget* context, KelvoTextKind kind, QString okLabel, QString title,
                                            AskTextOptions options) {
  KelvoTextDialog::Settings settings;
  settings.title = std::move(title);
  settings.label = options.label;
  settings.hint = options.hint;
  settings.initial = options.initial;
  settings.okLabel = std::move(okLabel);
  settings.kind = kind;
  settings.multiline = kind == KelvoTextKind::Message;
  settings.allowEmpty = options.allowEmpty;
  settings.below = options.below;
  settings.check = options.check;
  KelvoDialogOptions dialog;
  // The builder holds its own copy of the settings, so it does not depend on this function's
  // locals.
  dialog.builder = [settings] { return new KelvoTextDialog(settings); };
  auto shown = kelvoDialog<QString>(context, std::move(dialog));
  std::optional<QString> answer = co_await std::move(shown);
  co_return answer;
}

QCoro::Task<std::optional<double>> askNumber(const QWidget* context, QString title, AskNumberOptions options) {
  KelvoTextDialog::Settings settings;
  settings.title = std::move(title);
  settings.label = options.label;
  // Without a starting value the field is empty, and OK stays disabled until a valid number is
  // typed.
  settings.initial = options.initial ? numberText(*options.initial) : QString();
  settings.okLabel = options.okLabel;
  settings.kind = KelvoTextKind::Number;
  settings.decimal = options.decimal;
  settings.min = options.min;
  settings.max = options.max;
  KelvoDialogOptions dialog;
  dialog.builder = [settings] { return new KelvoTextDialog(settings); };
  // ok() wraps the number in NumberAnswer, so that is the type to await; the plain double is taken
  // out afterwards.
  auto shown = kelvoDialog<NumberAnswer>(context, std::move(dialog));
  const std::optional<NumberAnswer> answer = co_await std::move(shown);
  if (!answer) co_return std::nullopt;
  co_return answer->number;
}

}  // namespace kelvo
