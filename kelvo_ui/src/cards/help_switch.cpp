/*
 * Builds the row from an icon, a title column, a help toggle and a switch, and keeps what it shows
 * equal to params_. A tap on the row or a click on the switch hands the wanted value to onChanged;
 * the display follows when the owner calls setValue(). Each setter for value or callback ends in
 * refresh(), which sets the tap handler, the enabled state and the switch position together.
 */
#include "cards/help_switch.h"

#include "controls/control.h"
#include "help_toggle.h"
#include "switch_button.h"
#include "text/plain_label.h"
#include "text_style.h"
#include "theme_controller.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

namespace kelvo {

KelvoHelpSwitch::KelvoHelpSwitch(Params params, QWidget* parent) : QWidget(parent), params_(std::move(params)) {
  const ThemeData& theme = themeOf(this);
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(4, 4, 0, 4);
  column->setSpacing(0);

  row_ = new TouchRow(this);
  row_->setAccessibleName(params_.title);
  auto* line = new QHBoxLayout(row_);
  line->setContentsMargins(0, 0, 0, 0);
  line->setSpacing(0);
  auto* icon = plainLabel(params_.icon);
  styleGlyph(icon, 24, &ColorScheme::onSurfaceVariant);
  line->addWidget(icon);
  line->addSpacing(12);
  subtitle_ = plainLabel(params_.subtitle);
  styleLabel(subtitle_, theme.text.bodyMedium, &ColorScheme::onSurfaceVariant);
  line->addWidget(settingsTitleColumn(plainLabel(params_.title), subtitle_), 1);
  toggle_ = new HelpToggle;
  line->addWidget(toggle_);
  switch_ = new Switch;
  line->addWidget(switch_);
  line->addSpacing(4);
  column->addWidget(row_);

  helpText_ = new HelpText(params_.help, this);
  // Starts hidden to match the toggle, which starts closed.
  helpText_->setVisible(false);
  column->addWidget(helpText_);

  // The toggle connected its own clicked handler in its constructor, and Qt runs slots in the
  // order of connection, so open() is already the new state here.
  connect(toggle_, &QAbstractButton::clicked, this, [this] { helpText_->setVisible(toggle_->open()); });
  connect(switch_, &QAbstractButton::clicked, this, [this](bool checked) {
    {
      // The button has flipped itself by now, so it is put back first. With value false, a click
      // arrives as checked true, the switch returns to false and onChanged(true) is called. The
      // blocker ends before the callback, so a setValue() made inside it works as usual.
      const QSignalBlocker block(switch_);
      switch_->setChecked(params_.value);
    }
    if (params_.onChanged) params_.onChanged(checked);
  });
  refresh();
}

void KelvoHelpSwitch::refresh() {
  // An empty function turns the row's touch handling off. The lambda reads the value at the time
  // of the tap, not of this call.
  row_->setOnTap(params_.onChanged ? std::function<void()>([this] {
    if (params_.onChanged) params_.onChanged(!params_.value);
  })
                                   : std::function<void()>{});
  // The help toggle stays usable whatever the row's state.
  toggle_->setEnabled(true);
  switch_->setEnabled(static_cast<bool>(params_.onChanged));
  const QSignalBlocker block(switch_);
  switch_->setChecked(params_.value);
}

bool KelvoHelpSwitch::helpOpen() const { return toggle_->open(); }

void KelvoHelpSwitch::setValue(bool value) {
  params_.value = value;
  refresh();
}

void KelvoHelpSwitch::setSubtitle(const QString& subtitle) {
  params_.subtitle = subtitle;
  subtitle_->setText(subtitle);
}

void KelvoHelpSwitch::setOnChanged(std::function<void(bool)> onChanged) {
  params_.onChanged = std::move(onChanged);
  refresh();
}

}  // namespace kelvo
