/*
 * Holds the small parts shared by the settings rows: a button that flips its own open state on
 * each click, the indented text block, and a row that turns a press and release into a tap. The
 * toggle does not know the text it stands for; the row that owns both shows or hides the text from
 * open().
 */
#include "help_toggle.h"

#include "text/plain_label.h"
#include "theme_controller.h"

#include "controls/control.h"
#include "paint/painting.h"

#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QVBoxLayout>

namespace kelvo {

HelpToggle::HelpToggle(QWidget* parent) : IconButton(glyphFor(false), tooltipFor(false), parent) {
  // Connected first, so that slots added later by an owner see the flipped state in open().
  connect(this, &QAbstractButton::clicked, this, [this] { setOpen(!open_); });
}

void HelpToggle::setOpen(bool open) {
  open_ = open;
  setGlyph(glyphFor(open));
  setToolTip(tooltipFor(open));
  setAccessibleName(tooltipFor(open));
}

HelpText::HelpText(const QString& text, QWidget* parent) : QWidget(parent) {
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(36, 0, 12, 0);
  label_ = plainLabel(text);
  label_->setWordWrap(true);
  const ThemeData& theme = themeOf(this);
  styleLabel(label_, theme.text.bodyMedium, &ColorScheme::onSurfaceVariant);
  layout->addWidget(label_);
}

TouchRow::TouchRow(QWidget* parent) : QWidget(parent) {}

void TouchRow::mousePressEvent(QMouseEvent* event) {
  // Without a callback the press is still accepted but leaves no mark and leads to no tap.
  pressed_ = onTap_ && event->button() == Qt::LeftButton;
  update();
  event->accept();
}

void TouchRow::mouseReleaseEvent(QMouseEvent* event) {
  // A press that is dragged out of the row and released there is no tap.
  const bool tap = pressed_ && rect().contains(event->position().toPoint());
  pressed_ = false;
  update();
  event->accept();
  // Tested again because the callback may have been removed since the press. It runs last, after
  // the pressed state is cleared.
  if (tap && onTap_) onTap_();
}

void TouchRow::paintEvent(QPaintEvent*) {
  if (!pressed_) return;
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  QPainterPath shape;
  shape.addRoundedRect(rect(), 16, 16);
  p.fillPath(shape, withAlpha(themeOf(this).scheme.onSurface, 0.10));
}

QWidget* settingsTitleColumn(QLabel* title, QLabel* words) {
  // Made without a parent; the layout it is added to takes it over. Only the title's font is set
  // here, so the caller styles the words.
  auto* column = new QWidget;
  auto* layout = new QVBoxLayout(column);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(0);
  const ThemeData& theme = themeOf(column);
  title->setFont(theme.text.titleMedium.font());
  layout->addWidget(title);
  layout->addWidget(words);
  column->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
  return column;
}

}  // namespace kelvo
