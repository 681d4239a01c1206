// The one look of every dialog: an optional icon in a tinted circle, a
// title, a content area that scrolls when it is tall, and the action
// buttons, at most 460 wide with rounded corners of 24.
//
//   auto* frame = new KelvoDialogFrame({.icon = DialogIcon{"delete"},
//                                       .title = dialogText("Delete forever?"),
//                                       .content = dialogText("This cannot be undone."),
//                                       .actions = {cancel, remove}});
#pragma once

#include "kit_style.h"

#include <QAbstractButton>
#include <QColor>
#include <QPushButton>
#include <QString>
#include <QWidget>

#include <any>
#include <optional>
#include <vector>

class QLabel;

namespace kelvo {

class FittedScrollArea;

// A dialog's icon: a glyph drawn in a 56 circle of `colour` (the primary
// colour when invalid), or a control of its own placed as it is.
struct DialogIcon {
  QString glyph;
  QColor colour;
  QWidget* control = nullptr;
};

// A plain text for a frame's title or content (the frame styles it).
QLabel* dialogText(const QString& text);

// A push button of `kind` that closes the route it sits in with `value`.
QPushButton* closingButton(const QString& label, ButtonKind kind, std::any value);

// A button's fill and text colour in place of its kind's (a destructive
// confirm button), wherever in a dialog it sits: in the action area or in
// the content.
void setDialogButtonColours(QAbstractButton* button, const QColor& background, const QColor& foreground);

// The action area: 1 or 2 buttons share a row with 12 between them; 3 or
// more stand in a full-width column with 8 between them. Push buttons get
// the area's own looks: at least 48 high, pill-shaped, text buttons filled
// with the surface-container-highest colour.
class KelvoDialogActions final : public QWidget {
  Q_OBJECT
 public:
  explicit KelvoDialogActions(std::vector<QAbstractButton*> actions, QWidget* parent = nullptr);
  const std::vector<QAbstractButton*>& actions() const { return actions_; }

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  std::vector<QAbstractButton*> actions_;
};

class KelvoDialogFrame final : public QWidget {
  Q_OBJECT
 public:
  struct Parts {
    std::optional<DialogIcon> icon;
    QWidget* title = nullptr;    // a QLabel is styled as the title
    QWidget* content = nullptr;  // a QLabel is styled as body text
    std::vector<QAbstractButton*> actions;
  };

  explicit KelvoDialogFrame(Parts parts, QWidget* parent = nullptr);

  QWidget* iconControl() const { return icon_; }
  QWidget* titleControl() const { return title_; }
  QWidget* contentControl() const { return content_; }
  FittedScrollArea* contentArea() const { return scroll_; }
  KelvoDialogActions* actionArea() const { return actions_; }

  QSize sizeHint() const override;

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  QWidget* icon_ = nullptr;
  QWidget* title_ = nullptr;
  QWidget* content_ = nullptr;
  FittedScrollArea* scroll_ = nullptr;
  KelvoDialogActions* actions_ = nullptr;
};

}  // namespace kelvo
