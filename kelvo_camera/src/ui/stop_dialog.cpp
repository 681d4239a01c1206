/*
 * Asks what to do with a running recording in a dialog of two large buttons. Each button closes
 * the dialog with its own StopChoice, and askStopRecording waits for that result. A dialog that
 * ends without one counts as the wish to go on recording.
 */
#include "ui/stop_dialog.h"

#include "dialogs/dialogs.h"
#include "paint/glyphs.h"
#include "text/plain_label.h"
#include "theme_controller.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>

namespace kelvo {
namespace {

// The button carries its answer: pressing it closes the dialog with `choice`, so no click handler
// is connected here.
QPushButton* choiceButton(const QString& icon, const QString& label, StopChoice choice, QRgb colour) {
  QPushButton* button = closingButton(label, ButtonKind::Filled, choice);
  button->setIcon(glyphIcon(icon, Qt::white, 24));
  button->setIconSize(QSize(24, 24));
  setDialogButtonColours(button, QColor::fromRgba(colour), Qt::white);
  button->setMinimumHeight(72);
  QFont font = button->font();
  font.setBold(true);
  // A QFont is sized in points or in pixels, and the unit not in use reads -1, so the one in use
  // is scaled: 10 points become 13, and 15 pixels become 19, as the integer division drops the
  // half.
  if (font.pointSizeF() > 0) font.setPointSizeF(font.pointSizeF() * 1.3);
  else if (font.pixelSize() > 0) font.setPixelSize(font.pixelSize() * 13 / 10);
  button->setFont(font);
  button->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
  return button;
}

QWidget* stopFrame(bool canDiscard) {
  auto* title = plainLabel();
  title->setTextFormat(Qt::RichText);
  title->setWordWrap(true);
  // Rich text takes no palette roles: the line's colour is written in, and
  // written again when the theme changes.
  followTheme(title, QStringLiteral("title"), [title] {
    const ColorScheme& s = themeOf(title).scheme;
    // Falls back to the main text colour when the theme sets no valid one for secondary text.
    const QColor line = s.onSurfaceVariant.isValid() ? s.onSurfaceVariant : s.onSurface;
    title->setText(QStringLiteral("Stop recording?&nbsp;&nbsp;<span style=\"font-size:small; font-weight:normal; "
                                  "color:%1\">Tap elsewhere to keep recording</span>")
                       .arg(line.name()));
  });
  auto* row = new QWidget;
  auto* layout = new QHBoxLayout(row);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(12);
  QPushButton* discard = choiceButton(QStringLiteral("delete"), QStringLiteral("Discard"), StopChoice::discard, 0xFFD32F2F);
  // The button stays in place when disabled, so Save keeps its position and width.
  discard->setEnabled(canDiscard);
  markChoice(discard, ChoiceKind::Loses);
  // Both buttons get the same stretch, so they share the width evenly.
  layout->addWidget(discard, 1);
  QPushButton* save = choiceButton(QStringLiteral("save"), QStringLiteral("Save"), StopChoice::save, 0xFF2E7D32);
  markChoice(save, ChoiceKind::Keeps);
  layout->addWidget(save, 1);
  return new KelvoDialogFrame({.title = title, .content = row});
}

}  // namespace

QCoro::Task<StopChoice> askStopRecording(const QWidget* context, bool canDiscard, std::function<void(QWidget*)> opened) {
  // The builder owns its copy of `opened` and calls it once the frame is complete, before handing
  // the frame to the dialog.
  auto shown = kelvoDialog<StopChoice>(context, {.builder = [canDiscard, opened = std::move(opened)] {
                                                   QWidget* frame = stopFrame(canDiscard);
                                                   if (opened) opened(frame);
                                                   return frame;
                                                 }});
  const std::optional<StopChoice> choice = co_await std::move(shown);
  // An empty result becomes keepRecording, so closing the dialog by accident neither saves nor
  // discards.
  co_return choice.value_or(StopChoice::keepRecording);
}

}  // namespace kelvo
