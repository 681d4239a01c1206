/*
 * Builds the settings rows from shared pieces: a fixed-size icon, a title with an optional line,
 * and one layout with common margins. Icons and texts let the mouse through, so the tappable rows
 * receive the press wherever it lands. The radio and switch rows keep the value they were built
 * with; a tap only calls back, and showing a new state takes a new row.
 */
#include "ui/settings_rows.h"

#include "switch_button.h"
#include "text/plain_label.h"
#include "text_style.h"
#include "controls/control.h"
#include "theme_controller.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

namespace kelvo {
namespace {

QLabel* glyph(const QString& name, const ThemeColour& colour) {
  auto* label = plainLabel(name);
  styleGlyph(label, 24, colour);
  // As wide as the icon it draws: the text starts right after it.
  label->setFixedSize(24, 24);
  label->setAlignment(Qt::AlignCenter);
  label->setObjectName(QStringLiteral("rowIcon"));
  label->setAttribute(Qt::WA_TransparentForMouseEvents);
  return label;
}

// Title over line; the line is left out when empty.
QWidget* titleAndLine(const QString& title, const QString& line, bool bold) {
  const ThemeData& theme = themeOf();
  auto* column = new QWidget;
  // Holds for the labels inside as well, so a press on the text reaches the row.
  column->setAttribute(Qt::WA_TransparentForMouseEvents);
  auto* layout = new QVBoxLayout(column);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(2);
  auto* titleLabel = plainLabel(title);
  titleLabel->setWordWrap(true);
  // A copy of the theme's font, so bold touches this title alone.
  QFont font = theme.text.titleMedium.font();
  if (bold) font.setBold(true);
  titleLabel->setFont(font);
  layout->addWidget(titleLabel);
  if (!line.isEmpty()) {
    auto* lineLabel = plainLabel(line);
    lineLabel->setWordWrap(true);
    styleLabel(lineLabel, theme.text.bodyMedium, &ColorScheme::onSurfaceVariant);
    layout->addWidget(lineLabel);
  }
  // With the stretch of 1 the rows give it, the text takes all spare width and pushes what follows
  // to the far edge.
  column->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
  return column;
}

QHBoxLayout* rowLayout(QWidget* row) {
  auto* layout = new QHBoxLayout(row);
  layout->setContentsMargins(12, 8, 12, 8);
  layout->setSpacing(12);
  return layout;
}

}  // namespace

QWidget* settingsHeading(const QString& icon, const QString& title, const QString& line) {
  auto* row = new QWidget;
  row->setAccessibleName(title);
  auto* layout = rowLayout(row);
  // Kept at the top so that the icon stays beside the title when the text wraps to several lines.
  layout->addWidget(glyph(icon, &ColorScheme::primary), 0, Qt::AlignTop);
  layout->addWidget(titleAndLine(title, line, true), 1);
  return row;
}

QWidget* settingsDivider() {
  auto* line = new QFrame;
  line->setFrameShape(QFrame::HLine);
  line->setFixedHeight(1);
  colourText(line, &ColorScheme::outlineVariant);
  return line;
}

SettingsTapRow::SettingsTapRow(const QString& icon, const QString& title, const QString& line,
                               std::function<void()> onTap, const QString& trailing, QWidget* parent)
    : TapArea(parent) {
  setAccessibleName(title);
  auto* layout = rowLayout(this);
  layout->addWidget(glyph(icon, &ColorScheme::onSurfaceVariant));
  layout->addWidget(titleAndLine(title, line, false), 1);
  // Without a trailing glyph nothing is added, so the text runs to the row's margin.
  if (!trailing.isEmpty()) layout->addWidget(glyph(trailing, &ColorScheme::onSurfaceVariant));
  setOnTap(std::move(onTap));
}

SettingsRadioRow::SettingsRadioRow(const QString& icon, const QString& title, const QString& line, bool selected,
                                   std::function<void()> onTap, QWidget* parent)
    : TapArea(parent), selected_(selected) {
  setAccessibleName(title);
  // The row must not toggle itself: which choice is selected is up to the owner of the group.
  setCheckable(false);
  auto* layout = rowLayout(this);
  layout->addWidget(
      glyph(selected ? QStringLiteral("radio_button_checked") : QStringLiteral("radio_button_unchecked"),
            selected ? &ColorScheme::primary : &ColorScheme::onSurfaceVariant));
  layout->addWidget(titleAndLine(title, line, false), 1);
  layout->addWidget(glyph(icon, &ColorScheme::onSurfaceVariant));
  setOnTap(std::move(onTap));
}

// value_ never changes after construction. A row built with false reports true on every tap until
// it is replaced by one built with true.
SettingsSwitchRow::SettingsSwitchRow(const QString& icon, const QString& title, const QString& line, bool value,
                                     std::function<void(bool)> onChanged, QWidget* parent)
    : TapArea(parent), value_(value) {
  setAccessibleName(title);
  auto* layout = rowLayout(this);
  layout->addWidget(glyph(icon, &ColorScheme::onSurfaceVariant));
  layout->addWidget(titleAndLine(title, line, false), 1);
  switch_ = new Switch;
  switch_->setCheckable(true);
  switch_->setChecked(value);
  // onChanged is tested here while it is still whole; below it is moved into the tap callback.
  switch_->setEnabled(static_cast<bool>(onChanged));
  // The switch is display only: neither mouse nor keyboard focus reaches it, so it cannot flip on
  // its own and disagree with value_.
  switch_->setAttribute(Qt::WA_TransparentForMouseEvents);
  switch_->setFocusPolicy(Qt::NoFocus);
  layout->addWidget(switch_);
  if (onChanged) {
    setOnTap([this, onChanged = std::move(onChanged)] { onChanged(!value_); });
  } else {
    // Passed on empty rather than wrapped: a lambda round an empty onChanged would look like a
    // real callback and throw when tapped.
    setOnTap({});
  }
}

}  // namespace kelvo
