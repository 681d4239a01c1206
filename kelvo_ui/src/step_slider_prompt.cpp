/*
 * Shows a setting's old and new value and waits for the user to keep editing, undo or save.
 * askToSettle pushes a dialog route and suspends; the route builds a SettlePromptContent, whose
 * buttons only call the function they were given. That function pops the route with the button's
 * string, which becomes the coroutine's result. The widget itself knows nothing of the navigator.
 */
#include "step_slider_prompt.h"

#include "kit_control.h"
#include "kit_style.h"
#include "navigator.h"
#include "text_style.h"
#include "theme_controller.h"

#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QVBoxLayout>

#include <any>
#include <memory>

namespace kelvo {

namespace {

// The label has no parent yet; the layout it is added to gives it one, and with that an owner.
QLabel* styled(const QString& text, const TextStyle& style, const QColor& colour) {
  auto* label = new QLabel(text);
  label->setWordWrap(true);
  styleLabel(label, style, colour);
  return label;
}

// The dialog's surface: the theme's dialog radius on the high surface.
class PromptFrame final : public QWidget {
 public:
  using QWidget::QWidget;

 protected:
  void paintEvent(QPaintEvent*) override {
    const ThemeData& theme = themeOf(this);
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    // Falls back to the plain surface when the theme sets no high one.
    p.setBrush(theme.scheme.surfaceContainerHigh.isValid() ? theme.scheme.surfaceContainerHigh : theme.scheme.surface);
    p.drawRoundedRect(rect(), theme.dialogRadius, theme.dialogRadius);
  }
};

}  // namespace

SettlePromptContent::SettlePromptContent(const StepSliderQuestion& question, std::function<void(QString)> answer,
                                         QWidget* parent)
    : QWidget(parent) {
  const ThemeData& theme = themeOf(this);
  const ColorScheme& s = theme.scheme;
  auto* outer = new QVBoxLayout(this);
  outer->setContentsMargins(0, 0, 0, 0);
  auto* frame = new PromptFrame;
  frame->setMinimumWidth(320);
  frame->setMaximumWidth(480);
  outer->addWidget(frame);
  auto* column = new QVBoxLayout(frame);
  column->setContentsMargins(24, 24, 24, 24);
  column->setSpacing(0);
  auto* icon = new QLabel(QStringLiteral("save"));
  icon->setFont(iconFont(24));
  icon->setAlignment(Qt::AlignHCenter);
  column->addWidget(icon);
  column->addSpacing(16);
  auto* title = styled(titleFor(question.title), theme.text.headlineSmall, s.onSurface);
  title->setAlignment(Qt::AlignHCenter);
  column->addWidget(title);
  column->addSpacing(16);
  column->addWidget(styled(QStringLiteral("You were changing this setting."), theme.text.bodyMedium, s.onSurface));
  column->addSpacing(12);
  const QColor labelColour = s.onSurfaceVariant;
  column->addWidget(styled(QStringLiteral("Before"), theme.text.labelLarge, labelColour));
  column->addWidget(styled(question.before, theme.text.bodyLarge, s.onSurface));
  column->addSpacing(8);
  column->addWidget(styled(QStringLiteral("After"), theme.text.labelLarge, labelColour));
  // The heavier weight sets the new value apart from the old one.
  column->addWidget(styled(question.after, theme.text.bodyLarge.withWeight(600), s.onSurface));
  column->addSpacing(8 + 16);
  // Three actions stack, the strongest last.
  const struct {
    const char* text;
    // Serves both as the button's object name and as the answer handed back, so a change here also
    // changes what the caller receives.
    const char* value;
    ButtonKind kind;
  } actions[] = {{"Keep editing", "keep", ButtonKind::Text},
                 {"Undo changes", "undo", ButtonKind::Text},
                 {"Save", "save", ButtonKind::Filled}};
  for (const auto& action : actions) {
    auto* button = new QPushButton(QString::fromUtf8(action.text));
    button->setObjectName(QString::fromLatin1(action.value));
    setButtonKind(button, action.kind);
    // Copied into the lambda because the actions array is gone by the time a button is clicked.
    const QString value = QString::fromLatin1(action.value);
    connect(button, &QPushButton::clicked, this, [answer, value] { answer(value); });
    column->addWidget(button);
  }
}

// The question is taken by value, so it lives in the coroutine's frame across the suspension.
// context is used only before it and may go away while the dialog is open.
QCoro::Task<std::optional<QString>> askToSettle(QWidget* context, StepSliderQuestion question) {
  Navigator* navigator = Navigator::of(context, true);
  // No dialog appears in this case, so an empty answer does not prove that the user saw the
  // question.
  if (navigator == nullptr) co_return std::nullopt;
  // The buttons hold this guarded pointer, so a click after the navigator is destroyed does
  // nothing.
  QPointer<Navigator> guard(navigator);
  PopupRoute::Options options;
  options.kind = Route::Kind::Dialog;
  options.barrierColor = QColor(0, 0, 0, 138);
  options.barrierDismissible = true;
  options.barrierLabel = QStringLiteral("Dismiss");
  auto route = std::make_unique<PopupRoute>(
      [question, guard] {
        return new SettlePromptContent(question, [guard](QString value) {
          // The value has to be a QString, the type that pushFor is asked for below.
          if (guard) guard->pop(std::any(value));
        });
      },
      options);
  auto pushing = navigator->pushFor<QString>(std::move(route));
  std::optional<QString> answer = co_await std::move(pushing);
  co_return answer;
}

}  // namespace kelvo
