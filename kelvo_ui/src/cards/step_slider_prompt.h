// The question a step slider asks before another row opens its editor while
// this row holds an unsaved change: Save "Title"?, with the words before and
// after, and the answers "keep", "undo" and "save" (nothing when dismissed).
#pragma once

#include <QString>
#include <QWidget>

#include <qcoro/qcorotask.h>

#include <functional>
#include <optional>

namespace kelvo {

struct StepSliderQuestion {
  QString title;   // the row's title
  QString before;  // the stored setting's words
  QString after;   // the chosen step's words
};

// Shows the question over the screen of `context` and answers the choice.
using StepSliderPrompt = std::function<QCoro::Task<std::optional<QString>>(QWidget* context, StepSliderQuestion)>;

// The kit's prompt: a dismissible dialog in the kit's dialog frame.
QCoro::Task<std::optional<QString>> askToSettle(QWidget* context, StepSliderQuestion question);

// The prompt's content inside the kit's dialog frame: the setting's words
// before and after.
class SettlePromptContent final : public QWidget {
  Q_OBJECT
 public:
  explicit SettlePromptContent(const StepSliderQuestion& question, QWidget* parent = nullptr);
  static QString titleFor(const QString& rowTitle) { return QStringLiteral("Save \"%1\"?").arg(rowTitle); }
};

}  // namespace kelvo
