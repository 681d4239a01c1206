/*
 * Puts the media editor's questions to the user and hands back the answers as coroutines. Each
 * function fills in a dialog, a menu sheet or a text prompt, awaits it and returns an optional
 * that is empty when nothing was chosen. Dialog buttons carry their answer in a std::any, whose
 * type has to match the one the dialog is opened for. The project is read only before the wait, so
 * an edit made while a question is open does not change that question.
 */
#include "ui/media_edit_questions.h"

#include "services/media_edit_adding.h"

#include "dialogs/dialogs.h"
#include "dialogs/menu_sheet.h"
#include "kit_style.h"
#include "theme_controller.h"

#include <QLabel>
#include <QPushButton>

namespace kelvo {

namespace {

// The value decides what the dialog answers, so pass the enum itself: an int or a string in its
// place would be another type inside the std::any.
QPushButton* filledAnswer(const QString& label, std::any value) {
  QPushButton* button = closingButton(label, ButtonKind::Filled, std::move(value));
  button->setMinimumHeight(44);
  return button;
}

// The small "#2" disc that leads a layer's row.
QWidget* layerBadge(const QString& text) {
  auto* badge = new QLabel(text);
  badge->setAlignment(Qt::AlignCenter);
  badge->setFixedSize(28, 28);
  // The style is a function of the theme, not a fixed string, so the colours can be worked out
  // again for another theme. The radius of 14 is half the side of 28, which makes the square label
  // a disc.
  followStyleSheet(badge, [](const ThemeData& theme) {
    const ColorScheme& s = theme.scheme;
    return QStringLiteral("QLabel { border-radius: 14px; background: %1; color: %2; font-weight: 700; }")
        .arg(s.primaryContainer.name(), s.onPrimaryContainer.name());
  });
  return badge;
}

}  // namespace

QCoro::Task<std::optional<LengthFix>> askLengthFix(const QWidget* context, const EditProject& project,
                                                   LengthMismatch mismatch) {
  const LengthQuestion question = lengthQuestion(project, mismatch);
  KelvoDialogOptions options;
  options.icon = DialogIcon{QStringLiteral("straighten")};
  options.title = question.title;
  options.content = question.content;
  // The question is captured by copy, so the builder keeps its texts whenever the dialog calls it.
  // "Leave" carries an empty std::any, which comes out as no answer, the same as dismissing the
  // dialog.
  options.actions = [question] {
    return std::vector<QAbstractButton*>{closingButton(question.leave, ButtonKind::Text, std::any()),
                                         closingButton(question.trim, ButtonKind::Text, LengthFix::trimLonger),
                                         filledAnswer(question.extend, LengthFix::extendShorter)};
  };
  auto asking = kelvoDialog<LengthFix>(context, std::move(options));
  co_return co_await std::move(asking);
}

QCoro::Task<std::optional<int>> askPhotoLayer(const QWidget* context, const EditProject& project) {
  // Without layers there is nothing to choose between, so the answer comes without opening a
  // sheet.
  if (project.layers().empty()) co_return 0;
  std::vector<KelvoMenuItem<int>> items;
  for (const LayerChoice& choice : photoLayerChoices(project)) {
    KelvoMenuItem<int> item{.value = choice.value, .label = choice.label, .subtitle = choice.subtitle};
    // A choice without a badge gets the general layers icon, the others their numbered disc. The
    // badge text is copied into the lambda because the choice itself is gone once the loop ends.
    if (choice.badge.isEmpty())
      item.icon = QStringLiteral("layers");
    else
      item.leading = [badge = choice.badge] { return layerBadge(badge); };
    items.push_back(std::move(item));
  }
  auto picking = showKelvoMenuSheet<int>(context, {.items = std::move(items), .title = QStringLiteral("Where do they go?")});
  co_return co_await std::move(picking);
}

QCoro::Task<std::optional<QString>> askLink(const QWidget* context) {
  auto asking = askText(context, KelvoTextKind::Url, QStringLiteral("Add"), QStringLiteral("Paste a link"),
                        {.below = QStringLiteral("A direct link to a video or sound file. Pages on YouTube and other "
                                                 "video sites are not files and cannot be downloaded here."),
                         .hint = QStringLiteral("https://…/clip.mp4")});
  const std::optional<QString> link = co_await std::move(asking);
  // Text of spaces alone counts as empty, so a caller that gets a link can rely on it having at
  // least one character.
  if (!link || link->trimmed().isEmpty()) co_return std::nullopt;
  co_return link->trimmed();
}

QCoro::Task<std::optional<LeaveChoice>> askLeave(const QWidget* context) {
  KelvoDialogOptions options;
  options.icon = DialogIcon{QStringLiteral("save")};
  options.title = QStringLiteral("Save your work?");
  options.content = QStringLiteral("You have unsaved work in the Media Editor. Save it before you leave, or discard it.");
  // The buttons are made when the dialog asks for them. Cancel carries no value, so it answers
  // like a dismissed dialog and the caller stays; Discard and Save each carry their own choice.
  options.actions = [] {
    QPushButton* discard = closingButton(QStringLiteral("Discard"), ButtonKind::Text, LeaveChoice::discard);
    markChoice(discard, ChoiceKind::Loses);
    QPushButton* save = filledAnswer(QStringLiteral("Save"), LeaveChoice::save);
    markChoice(save, ChoiceKind::Keeps);
    return std::vector<QAbstractButton*>{closingButton(QStringLiteral("Cancel"), ButtonKind::Text, std::any()), discard,
                                         save};
  };
  auto asking = kelvoDialog<LeaveChoice>(context, std::move(options));
  co_return co_await std::move(asking);
}

}  // namespace kelvo
