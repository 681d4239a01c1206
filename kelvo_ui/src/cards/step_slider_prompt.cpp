/*
 * Builds the dialog that asks what to do with an unsaved step and hands back the answer.
 * askToSettle() gives kelvoDialog() a builder that makes the frame, the SettlePromptContent and
 * three closing buttons, then waits for the dialog's result and returns it.
 */
#include "step_slider_prompt.h"

#include "controls/control.h"
#include "dialogs/dialogs.h"
#include "kit_style.h"
#include "text/plain_label.h"
#include "text_style.h"
#include "theme_controller.h"

#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include <any>

namespace kelvo {

namespace {

QLabel* styled(const QString& text, const TextStyle& style, const ThemeColour& colour) {
  auto* label = plainLabel(text);
  // Wrapping lets long setting descriptions run over several lines.
  label->setWordWrap(true);
  styleLabel(label, style, colour);
  return label;
}

}  // namespace

SettlePromptContent::SettlePromptContent(const StepSliderQuestion& question, QWidget* parent) : QWidget(parent) {
  const ThemeData& theme = themeOf(this);
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(0);
  column->addWidget(styled(QStringLiteral("You were changing this setting."), theme.text.bodyMedium, &ColorScheme::onSurface));
  column->addSpacing(12);
  const ThemeColour labelColour(&ColorScheme::onSurfaceVariant);
  column->addWidget(styled(QStringLiteral("Before"), theme.text.labelLarge, labelColour));
  column->addWidget(styled(question.before, theme.text.bodyLarge, &ColorScheme::onSurface));
  column->addSpacing(8);
  column->addWidget(styled(QStringLiteral("After"), theme.text.labelLarge, labelColour));
  // The step that saving would keep stands out by its heavier weight.
  column->addWidget(styled(question.after, theme.text.bodyLarge.withWeight(600), &ColorScheme::onSurface));
  column->addSpacing(8);
}

QCoro::Task<std::optional<QString>> askToSettle(QWidget* context, StepSliderQuestion question) {
  KelvoDialogOptions options;
  // The lambda copies the question, so building the content does not depend on the coroutine's own
  // parameter.
  options.builder = [question] {
    // Three actions stack in the frame, the strongest last.
    std::vector<QAbstractButton*> actions;
    // Each value is both the result its button carries and the button's object name. The spelling
    // must match the strings KelvoStepSlider::settle() compares: an answer other than "save" or
    // "undo" leaves the row open.
    const struct {
      const char* text;
      const char* value;
      ButtonKind kind;
    } answers[] = {{"Keep editing", "keep", ButtonKind::Text},
                   {"Undo changes", "undo", ButtonKind::Text},
                   {"Save", "save", ButtonKind::Filled}};
    for (const auto& answer : answers) {
      QPushButton* button =
          closingButton(QString::fromUtf8(answer.text), answer.kind, std::any(QString::fromLatin1(answer.value)));
      button->setObjectName(QString::fromLatin1(answer.value));
      // Only these two are marked: keeping leaves the edit as it is, undoing throws it away. Save
      // carries no mark.
      if (qstrcmp(answer.value, "keep") == 0) markChoice(button, ChoiceKind::Keeps);
      if (qstrcmp(answer.value, "undo") == 0) markChoice(button, ChoiceKind::Loses);
      actions.push_back(button);
    }
    return new KelvoDialogFrame({.icon = DialogIcon{QStringLiteral("save")},
                                 .title = dialogText(SettlePromptContent::titleFor(question.title)),
                                 .content = new SettlePromptContent(question),
                                 .actions = std::move(actions)});
  };
  // The buttons carry a QString in their std::any, the same type asked for here.
  auto asking = kelvoDialog<QString>(context, std::move(options));
  std::optional<QString> answer = co_await std::move(asking);
  co_return answer;
}

}  // namespace kelvo
